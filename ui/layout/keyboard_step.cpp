/*
 * Turns a key and its modifiers into the window's action before the focused control sees the key.
 * Tab, Esc and the four arrow keys are recognised; every other key, and any of these with the
 * wrong modifiers, is passed on.
 */
#include "ui/layout/keyboard_step.h"

namespace quorvane::ui {

KeyAction DecideKeyAction(unsigned virtualKey, Modifiers modifiers, bool focusOnRadioButton) {
  const bool none = !modifiers.ctrl && !modifiers.shift && !modifiers.alt;
  const bool shiftOnly = !modifiers.ctrl && modifiers.shift && !modifiers.alt;
  switch (virtualKey) {
    case vk::kTab:
      if (none) {
        return KeyAction::kFocusNext;
      }
      // Ctrl+Tab, Alt+Tab and Ctrl+Shift+Tab are not focus moves.
      return shiftOnly ? KeyAction::kFocusPrevious : KeyAction::kPassOn;
    case vk::kEscape:
      return none ? KeyAction::kCloseWindow : KeyAction::kPassOn;
    case vk::kRight:
    case vk::kDown:
      // Off a radio button, or with a modifier held, the arrow keys stay with the control, such as
      // an edit box.
      return none && focusOnRadioButton ? KeyAction::kSelectNextRadio : KeyAction::kPassOn;
    case vk::kLeft:
    case vk::kUp:
      return none && focusOnRadioButton ? KeyAction::kSelectPreviousRadio : KeyAction::kPassOn;
    default:
      return KeyAction::kPassOn;
  }
}

}  // namespace quorvane::ui
