#pragma once

// The main window, built from the control list: its 23 controls, the keyboard step that runs
// before a key reaches a control, and the focus that it hands on whenever it is activated.

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "ui/label.h"
#include "ui/layout/control_list.h"
#include "ui/picture_box.h"
#include "ui/transparent_label.h"
#include "ui/window.h"

namespace quorvane::ui {

// What the window reports to the program. Nothing is reported while the window is being built.
class MainFormEvents {
 public:
  virtual void OnCalculateClicked() = 0;
  // The window has been destroyed (closed); it handles no further input.
  virtual void OnMainFormDestroyed() = 0;

 protected:
  ~MainFormEvents() = default;
};

class MainForm final : public Window {
 public:
  explicit MainForm(MainFormEvents& events) : events_(events) {}
  // The window and its controls go first, while the labels that are its children still exist;
  // nothing of the teardown is reported.
  ~MainForm() override;

  // Creates the window, hidden, and every control in place inside it, visible, in the drawing
  // order. No handler runs meanwhile. False when the platform refuses a window or a step that
  // shapes it.
  bool Build(HINSTANCE instance);

  // Shows the window at its normal size and activates it; activation focuses 编辑框1.
  void Show();

  // The control's window; null for an identifier the form does not have, and
  // for every control once the window is being destroyed.
  HWND ControlWindow(Control id) const;
  // The control whose window this is, or nullopt for any window that is not one of them.
  std::optional<Control> ControlOf(HWND window) const;

  // The keyboard step: Tab, Shift+Tab, the arrow keys on a radio button and Esc. Returns true
  // when the message was the window's to handle and must not be dispatched.
  bool HandleKeyboardStep(const MSG& message);

  // The controls that can take the focus now, in focus order.
  std::vector<Control> CurrentFocusOrder() const;

  // A modal box of the program is about to take the activation: keeps the focused control so
  // that it can be given the focus back.
  void RememberFocus();
  // A modal box has closed. Makes the window active again when the platform has left nothing
  // active (Wine does, after an owner-less task-modal box), so that the remembered control gets
  // the focus back.
  void RegainActivationAfterModal();

 private:
  static constexpr std::size_t kLabelCount = static_cast<std::size_t>(std::count_if(
      kControlList.begin(), kControlList.end(),
      [](const ControlSpec& control) { return control.kind == ControlKind::kLabel; }));

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The main window or a window inside it.
  bool Contains(HWND window) const;
  LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  bool CreateControls(HINSTANCE instance);
  bool CreateControlIn(HINSTANCE instance, HWND container, std::size_t listPosition,
                       std::size_t& labelsUsed);
  HWND CreateControl(HINSTANCE instance, HWND container, const ControlSpec& control,
                     std::size_t& labelsUsed);

  // Gives the focus to the remembered control, or to the first of the focus order.
  void FocusOnActivation(HWND previousFocus = nullptr);
  bool CanTakeFocusNow(HWND control) const;
  void SelectRadio(Control radio);

  MainFormEvents& events_;
  // In list order; cleared when the window is destroyed, so that no handle outlives its window.
  std::array<HWND, kControlCount> controls_{};
  std::array<Label, kLabelCount> labels_;
  PictureBox picture_;
  TransparentLabel caption_;
  HWND rememberedFocus_ = nullptr;
  bool building_ = false;
};

}  // namespace quorvane::ui
