// Drives the Qt device screen as a user would: each step waits until what it
// needs is on the screen, then taps, types or presses a key through Qt's
// events. Steps run whenever the front end waits for the user, so a step may
// run inside a message box or a file dialog that an earlier step opened.
// The screen only records taps and keys meant for the program and delivers
// them when the program next waits for the user; a step waits until the
// earlier steps' input has all been delivered, so it sees their effect.
#pragma once

#include "qt/qt_frontend.h"

#include <QImage>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

namespace qttest {

class Driver {
 public:
  explicit Driver(host::qt::QtFrontEnd& frontEnd);

  // Waits (at most ten seconds) until `ready`, then runs `act`.
  Driver& Then(std::string what, std::function<bool()> ready, std::function<void()> act);
  // Waits for a shown widget of that object name, then runs `act`.
  Driver& OnShown(const QString& name, std::function<void()> act);

  // Installs the steps on the front end; the run then follows them.
  void Start();
  // Every step has started (a restart ends the last one from inside).
  bool allDone() const { return steps_.empty(); }
  const std::string& failure() const { return failure_; }

  // ---- What a user sees and does ----
  QWidget* Find(const QString& name) const;  // a shown widget of that name, or null
  bool Shown(const QString& name) const { return Find(name) != nullptr; }
  QString Text(const QString& name) const;   // an edit's, label's, button's or combobox's text
  void Tap(const QString& name);             // a left click in the middle of the widget
  void Softkey(int index) { Tap(QStringLiteral("softkey-%1").arg(index)); }
  void TypeInto(const QString& name, const QString& text);  // tap, then type
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Turns the wheel over a shown dropped list, up for positive notches.
  void Wheel(const QString& list, int notches);
  void ClearField(const QString& name);      // tap, End, a Backspace for each character
  // The file dialog: from the root, into each folder of `folder` ("\A\B\").
  void OpenFolder(const std::u16string& folder);
  void ChooseFilter(const QString& containing);
  void TapListItem(const QString& text, bool twice = false);
  // Saves the device screen to SCREENSHOT_DIR/<name>.png and returns it.
  QImage Screenshot(const std::string& name);

 private:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Idle();

  host::qt::QtFrontEnd& frontEnd_;
  std::deque<Step> steps_;
  int running_ = 0;
  qint64 waitingSince_ = -1;
  std::string failure_;
};

// A fresh, empty scratch folder of the running test.
std::filesystem::path FreshDir(const std::string& name);

// Where a run draws a picture that the test then reads back: the running
// test's own scratch folder, so that two runs of the suite at once never read
// each other's picture.
std::filesystem::path PictureFile(const std::string& name);
// Keeps a copy of a picture as SCREENSHOT_DIR/<its name> for people to look
// at, put there whole: written beside it, then renamed over the old one.
void KeepPicture(const std::filesystem::path& png);

// Pixels of `a` and `b` that differ inside `area` (or outside it).
inline int Differences(const QImage& a, const QImage& b, const QRect& area, bool inside) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (area.contains(x, y) == inside && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

}  // namespace qttest
