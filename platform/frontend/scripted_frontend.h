// The scripted front end, for tests: no widgets. A test queues steps (run,
// in order, whenever a modal loop has nothing to do), answers for message
// boxes and picks for popup menus, and reads back everything the program
// showed. When the script runs out, WaitForInput returns false and the
// modal loop ends its dialog as cancelled.
//
// Constructing one makes it the current front end; destroying it puts the
// previous one back.
#pragma once

#include "frontend/frontend.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct BoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  int answer = 0;
  bool scripted = false;  // answered from the script, not by default
};

struct MenuRecord {
  HWND owner = nullptr;
  int x = 0, y = 0;
  std::vector<std::u16string> items;  // the popup's texts, separators empty
  UINT picked = 0;                    // 0: dismissed
};

// A span of the wait cursor, with the number of boxes shown before it began
// and before it ended (so a test can tell what it covered).
struct WaitCursorSpan {
  size_t boxesBefore = 0;
  size_t boxesAtEnd = 0;
  bool open = true;
};

// Everything shown, in order; `index` points into Boxes(), Menus() or
// WaitCursorSpans() for those kinds.
struct ShownEvent {
  enum Kind { Box, Menu, WaitBegin, WaitEnd, Bubbles, Restart, Beep, Screen } kind;
  size_t index = 0;
};

class ScriptedFrontEnd : public FrontEnd {
 public:
  ScriptedFrontEnd();
  ~ScriptedFrontEnd() override;
  ScriptedFrontEnd(const ScriptedFrontEnd&) = delete;
  ScriptedFrontEnd& operator=(const ScriptedFrontEnd&) = delete;

  // ---- The script ----
  ScriptedFrontEnd& Then(std::function<void()> step);
  // The next unanswered box gets `id`; answers are used in order. A box
  // without an answer gets IDOK (OK and OK/Cancel boxes), IDNO (Yes/No and
  // Yes/No/Cancel), IDCANCEL (Retry/Cancel) or IDABORT, and is recorded as
  // not scripted.
  ScriptedFrontEnd& AnswerNextBox(int id);
  // An answer computed while the box shows (it may look at the model).
  ScriptedFrontEnd& AnswerNextBox(std::function<int(const BoxRecord&)> answer);
  // The next popup menu picks `command`; without one a menu is dismissed.
  ScriptedFrontEnd& PickNextMenuItem(UINT command);

  size_t PendingSteps() const { return steps_.size(); }
  size_t StepsRun() const { return stepsRun_; }
  size_t UnusedAnswers() const { return answers_.size(); }

  // ---- What was shown ----
  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  const std::vector<MenuRecord>& Menus() const { return menus_; }
  const std::vector<WaitCursorSpan>& WaitCursorSpans() const { return waitSpans_; }
  bool WaitCursorShowing() const { return !waitSpans_.empty() && waitSpans_.back().open; }
  size_t BubbleChanges() const { return bubbleChanges_; }
  size_t Restarts() const { return restarts_; }
  const std::vector<UINT>& Beeps() const { return beeps_; }
  const std::vector<ShownEvent>& Events() const { return events_; }

  // ---- FrontEnd ----
  int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
  bool WaitForInput(std::chrono::milliseconds timeout) override;
  void Wake() override;
  UINT PickMenuItem(HMENU menu, UINT flags, int x, int y, HWND owner) override;
  void BubblesChanged() override;
  void WaitCursorChanged(bool waiting) override;
  void DeviceRestarted() override;
  void Beeped(UINT type) override;
  void ScreenChanged() override;
  // An in-memory clipboard; a test may fill or read it through these too.
  std::u16string ClipboardText() override { return clipboard_; }
  void SetClipboardText(const std::u16string& text) override { clipboard_ = text; }

 private:
  std::u16string clipboard_;
  FrontEnd* previous_ = nullptr;
  std::deque<std::function<void()>> steps_;
  size_t stepsRun_ = 0;
  std::deque<std::function<int(const BoxRecord&)>> answers_;
  std::deque<UINT> picks_;
  std::atomic<bool> woken_{false};

  std::vector<BoxRecord> boxes_;
  std::vector<MenuRecord> menus_;
  std::vector<WaitCursorSpan> waitSpans_;
  size_t bubbleChanges_ = 0;
  size_t restarts_ = 0;
  std::vector<UINT> beeps_;
  std::vector<ShownEvent> events_;
};

}  // namespace host
