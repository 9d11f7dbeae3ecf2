// Which of SDL's key presses queue which keys, through the one table of keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include "sdl_key_press.h"

namespace {

// Feeds hand-made SDL key presses to the translation into the game's keys, with no window or event
// queue involved. Each table row is packed into an SDL_Keysym, passed through sdlKeyPress, and
// judged by translateKey or isFullScreenToggle. An empty queued means that the press puts nothing
// in the queue, which differs from Key::Other, a value that is queued like the rest.
struct Press {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  std::optional<Key> queued;
};

TEST(TranslateKey, TurnsPressesIntoTheGamesKeys) {
  // Modifiers count differently per key: Down with Shift is still Down, but F1 with Shift becomes
  // Key::Other. Ctrl turns Up into Key::Other, while Alt on the same key gives nothing, so the two
  // results must stay apart.
  const Press presses[] = {
      {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, Key::Up},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LSHIFT, Key::Down},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NUM, Key::Left},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_RSHIFT | KMOD_CAPS, Key::Right},
      {SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL, Key::Other},
      // The keypad steers with NumLock off and types digits with it on.
      {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, Key::Up},
      {SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, Key::Down},
      {SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, Key::Left},
      {SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_NONE, Key::Right},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, Key::Other},
      // The keypad known by its keycode alone, as a scancode made from the keymap may leave it.
      {SDLK_KP_4, SDL_SCANCODE_UNKNOWN, KMOD_NONE, Key::Left},
      {SDLK_KP_4, SDL_SCANCODE_UNKNOWN, KMOD_NUM, Key::Other},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, Key::F1},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_NUM, Key::F1},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, Key::Other},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_RCTRL, Key::Other},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, Key::Escape},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Key::Enter},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, Key::Enter},
      {SDLK_a, SDL_SCANCODE_A, KMOD_NONE, Key::Other},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, Key::Other},
      {SDLK_F2, SDL_SCANCODE_F2, KMOD_NONE, Key::Other},
      // Nothing at all: modifiers and lock keys alone, F10, and anything with Alt.
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, std::nullopt},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, std::nullopt},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, std::nullopt},
      {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, std::nullopt},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, KMOD_LGUI, std::nullopt},
      {SDLK_RGUI, SDL_SCANCODE_RGUI, KMOD_RGUI, std::nullopt},
      {SDLK_MODE, SDL_SCANCODE_MODE, KMOD_MODE, std::nullopt},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, std::nullopt},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, std::nullopt},
      {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, std::nullopt},
      {SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, std::nullopt},
      {SDLK_UP, SDL_SCANCODE_UP, KMOD_LALT, std::nullopt},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, std::nullopt},
      {SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, std::nullopt},
  };
  for (const Press& p : presses) {
    // SDL_Keysym takes the scancode before the keycode, the reverse of Press, so the two are
    // swapped here.
    EXPECT_EQ(translateKey(sdlKeyPress(SDL_Keysym{p.scancode, p.sym, p.mod, 0})), p.queued)
        << SDL_GetKeyName(p.sym) << " with modifiers " << p.mod;
  }
}

TEST(TranslateKey, EitherAltWithEitherEnterSwitchesFullScreen) {
  struct Toggle {
    SDL_Keycode sym;
    Uint16 mod;
    bool toggles;
  };
  // Lock keys must not get in the way: keypad Enter with right Alt and NumLock still switches.
  // Return with right Alt is also in the table above, where it queues nothing, so the press that
  // switches the screen does not reach the game as Enter.
  const Toggle toggles[] = {
      {SDLK_RETURN, KMOD_LALT, true},   {SDLK_RETURN, KMOD_RALT, true},
      {SDLK_KP_ENTER, KMOD_LALT, true}, {SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, true},
      {SDLK_RETURN, KMOD_NONE, false},  {SDLK_KP_ENTER, KMOD_LCTRL, false},
      {SDLK_a, KMOD_LALT, false},       {SDLK_F4, KMOD_LALT, false},
  };
  for (const Toggle& t : toggles) {
    // With the scancode unknown, both Enter keys have to be recognised by keycode alone.
    EXPECT_EQ(isFullScreenToggle(sdlKeyPress(SDL_Keysym{SDL_SCANCODE_UNKNOWN, t.sym, t.mod, 0})),
              t.toggles)
        << SDL_GetKeyName(t.sym) << " with modifiers " << t.mod;
  }
}

}  // namespace
