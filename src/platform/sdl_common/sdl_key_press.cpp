#include "sdl_key_press.h"

namespace {

KeyMeaning meaningOf(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP:
      return KeyMeaning::Up;
    case SDLK_DOWN:
      return KeyMeaning::Down;
    case SDLK_LEFT:
      return KeyMeaning::Left;
    case SDLK_RIGHT:
      return KeyMeaning::Right;
    case SDLK_F1:
      return KeyMeaning::F1;
    case SDLK_F10:
      return KeyMeaning::F10;
    case SDLK_ESCAPE:
      return KeyMeaning::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyMeaning::Enter;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
      return KeyMeaning::Modifier;
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return KeyMeaning::Lock;
    default:
      return KeyMeaning::Other;
  }
}

// A key of the keypad is known by its scancode or, where a runtime made the scancode from the
// keymap's symbol instead of the key's position (SDL 3.4 does so for virtual keyboards), by its
// keycode.
KeyPlace placeOf(SDL_Scancode scancode, SDL_Keycode sym) {
  if (scancode == SDL_SCANCODE_KP_8 || sym == SDLK_KP_8) {
    return KeyPlace::Keypad8;
  }
  if (scancode == SDL_SCANCODE_KP_2 || sym == SDLK_KP_2) {
    return KeyPlace::Keypad2;
  }
  if (scancode == SDL_SCANCODE_KP_4 || sym == SDLK_KP_4) {
    return KeyPlace::Keypad4;
  }
  if (scancode == SDL_SCANCODE_KP_6 || sym == SDLK_KP_6) {
    return KeyPlace::Keypad6;
  }
  return KeyPlace::Elsewhere;
}

}  // namespace

KeyPress sdlKeyPress(const SDL_Keysym& keysym) {
  return KeyPress{.meaning = meaningOf(keysym.sym),
                  .place = placeOf(keysym.scancode, keysym.sym),
                  .shift = (keysym.mod & KMOD_SHIFT) != 0,
                  .ctrl = (keysym.mod & KMOD_CTRL) != 0,
                  .alt = (keysym.mod & KMOD_ALT) != 0,
                  .numLock = (keysym.mod & KMOD_NUM) != 0};
}
