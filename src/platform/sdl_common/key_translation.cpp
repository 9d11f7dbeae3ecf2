#include "key_translation.h"

#include <SDL.h>

namespace {

// A key of the keypad is known by its scancode or, where a runtime made the scancode from the
// keymap's symbol instead of the key's position (SDL 3.4 does so for virtual keyboards), by its
// keycode.
std::optional<Key> keypadArrow(SDL_Keycode sym, SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_KP_8 || sym == SDLK_KP_8) {
    return Key::Up;
  }
  if (scancode == SDL_SCANCODE_KP_2 || sym == SDLK_KP_2) {
    return Key::Down;
  }
  if (scancode == SDL_SCANCODE_KP_4 || sym == SDLK_KP_4) {
    return Key::Left;
  }
  if (scancode == SDL_SCANCODE_KP_6 || sym == SDLK_KP_6) {
    return Key::Right;
  }
  return std::nullopt;
}

std::optional<Key> translateArrow(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  switch (sym) {
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    default:
      break;
  }
  // With NumLock on the keypad types digits, which are just other keys.
  if ((mod & KMOD_NUM) == 0) {
    return keypadArrow(sym, scancode);
  }
  return std::nullopt;
}

bool isModifierOrLock(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_F10:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Key> translateKey(std::int32_t sym, int scancode, std::uint16_t mod) {
  if ((mod & KMOD_ALT) != 0 || isModifierOrLock(sym)) {
    return std::nullopt;
  }
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if (const std::optional<Key> arrow =
          translateArrow(sym, static_cast<SDL_Scancode>(scancode), mod)) {
    // Ctrl+Up gives Other, while Shift+Up still gives Up.
    return ctrl ? Key::Other : *arrow;
  }
  switch (sym) {
    case SDLK_F1:
      // Shift or Ctrl turns F1 into Other, whereas Escape and Enter below ignore both.
      return shift || ctrl ? Key::Other : Key::F1;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    default:
      return Key::Other;
  }
}

bool isFullScreenToggle(std::int32_t sym, std::uint16_t mod) {
  return (mod & KMOD_ALT) != 0 && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER);
}
