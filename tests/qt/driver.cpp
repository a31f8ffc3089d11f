/*
 * Plays a scripted user session against the front end. Steps are queued in order, and once the
 * idle hook is installed each idle call starts at most the one at the head, after its condition
 * holds. Inside a step, widgets are looked up by object name on the device screen; clicks go to
 * the widget found, keys to the screen itself. The first timeout is recorded as the failure and
 * stops all later steps. Pictures go to a scratch folder first and are then copied out.
 */
#include "driver.h"

#include "tests/support/scratch.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qttest {

Driver::Driver(host::qt::QtFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

Driver& Driver::Then(std::string what, std::function<bool()> ready, std::function<void()> act) {
  steps_.push_back({std::move(what), std::move(ready), std::move(act)});
  return *this;
}

Driver& Driver::OnShown(const QString& name, std::function<void()> act) {
  // The name is captured by value because the condition runs long after this call has returned.
  return Then("wait for " + name.toStdString(), [this, name] { return Shown(name); }, std::move(act));
}

void Driver::Start() {
  // The hook holds this pointer, so the driver must outlive the front end's use of it.
  frontEnd_.SetIdleHook([this] { Idle(); });
}

void Driver::Idle() {
  if (steps_.empty() || !failure_.empty()) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Input of earlier steps still undelivered counts as not ready yet.
  if (frontEnd_.inputPending() || !steps_.front().ready()) {
    if (waitingSince_ < 0) waitingSince_ = now;
    // The clock starts at the first idle call that finds the step not ready: first seen at 5000
    // ms, it fails on the first call after 15000.
    if (now - waitingSince_ > 10000) {
      failure_ = "timed out at: " + steps_.front().what;
      // Closing the device window ends the run.
      frontEnd_.desktopWindow()->close();
    }
    return;
  }
  // Reset so that the next step gets its own full ten seconds.
  waitingSince_ = -1;
  // Taken off first: the step may open a loop in which the next one runs.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  ++running_;
  // Names the step in every assertion that fails while it acts.
  SCOPED_TRACE(step.what);
  step.act();
  --running_;
}

QWidget* Driver::Find(const QString& name) const {
  // Several widgets may share a name, so hidden ones are passed over. Visibility is judged
  // relative to the screen, whether or not the screen itself is shown.
  for (QWidget* widget : frontEnd_.screen()->findChildren<QWidget*>(name))
    if (widget->isVisibleTo(frontEnd_.screen())) return widget;
  return nullptr;
}

QString Driver::Text(const QString& name) const {
  // A null widget falls through every cast below to the placeholder, so conditions can compare the
  // text before the widget exists.
  QWidget* widget = Find(name);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  // The device's own edits and comboboxes carry what they show as "text".
  if (widget && widget->property("text").isValid()) return widget->property("text").toString();
  if (widget) return widget->property("caption").toString();
  return QStringLiteral("<%1 not shown>").arg(name);
}

void Driver::Tap(const QString& name) {
  QWidget* widget = Find(name);
  ASSERT_NE(widget, nullptr) << name.toStdString() << " is not on the screen";
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void Driver::Wheel(const QString& name, int notches) {
  QWidget* list = Find(name);
  ASSERT_NE(list, nullptr) << name.toStdString();
  const QPointF at = list->property("listRect").toRect().center();
  // Qt counts 120 units to a wheel notch, so -1 notch sends -120 and scrolls down.
  QWheelEvent event(at, list->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &event);
}

void Driver::Key(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(frontEnd_.screen(), static_cast<Qt::Key>(key), modifiers);
}

void Driver::TypeInto(const QString& name, const QString& text) {
  Tap(name);
  QTest::keyClicks(frontEnd_.screen(), text);
}

void Driver::ClearField(const QString& name) {
  // Measured before any key is sent: "aXc" gives three Backspaces.
  const int length = static_cast<int>(Text(name).size());
  Tap(name);
  Key(Qt::Key_End);
  for (int i = 0; i < length; ++i) Key(Qt::Key_Backspace);
}

void Driver::OpenFolder(const std::u16string& folder) {
  // The label may show a long folder shortened; it carries the whole one.
  auto folderNow = [this] { return Find(QStringLiteral("filedialog-folder"))->property("folder").toString(); };
  // Climbs to the root first, at most 20 levels, as the names below are tapped starting from
  // there.
  for (int guard = 0; guard < 20 && folderNow() != QStringLiteral("\\"); ++guard)
    Tap(QStringLiteral("filedialog-up"));
  QString rest = QString::fromStdU16String(folder);
  // "\Windows\Start Menu\" becomes "Windows" and "Start Menu"; the empty parts around the outer
  // backslashes are dropped.
  for (const QString& part : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) TapListItem(part, true);
  EXPECT_EQ(folderNow().toLower(), rest.toLower());
}

void Driver::ChooseFilter(const QString& containing) {
  // Dropped with a tap, then marked with the arrows: the field shows the
  // item marked, and Enter chooses it.
  const QString field = QStringLiteral("filedialog-filter");
  Tap(field);
  ASSERT_TRUE(Shown(QStringLiteral("droppedlist"))) << "the filter list did not drop";
  Key(Qt::Key_Home);
  QString before;
  // Starting from the first item, Down is pressed until the text matches. A press that leaves the
  // text unchanged means the end of the list, which stops the loop.
  while (!Text(field).contains(containing) && Text(field) != before) {
    before = Text(field);
    Key(Qt::Key_Down);
  }
  if (!Text(field).contains(containing)) {
    // Closes the list without choosing, so the earlier filter stays.
    Key(Qt::Key_Escape);
    ADD_FAILURE() << "no filter with " << containing.toStdString();
    return;
  }
  Key(Qt::Key_Return);
}

void Driver::TapListItem(const QString& text, bool twice) {
  auto* list = qobject_cast<QListWidget*>(Find(QStringLiteral("filedialog-list")));
  ASSERT_NE(list, nullptr);
  // Matches the whole text, ignoring case.
  auto found = list->findItems(text, Qt::MatchFixedString);
  ASSERT_FALSE(found.isEmpty()) << text.toStdString() << " is not listed";
  // Scrolling comes first because the item's rectangle is in viewport coordinates, which scrolling
  // changes.
  list->scrollToItem(found.front());
  QPoint at = list->visualItemRect(found.front()).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  // The second tap of a double tap: press, double-click, release.
  if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QImage Driver::Screenshot(const std::string& name) {
  QImage image = frontEnd_.Grab();
  const std::filesystem::path png = PictureFile(name);
  EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
  KeepPicture(png);
  return image;
}

std::filesystem::path PictureFile(const std::string& name) {
  return test_support::Scratch("pictures") / (name + ".png");
}

void KeepPicture(const std::filesystem::path& png) {
  std::error_code ec;
  std::filesystem::create_directories(SCREENSHOT_DIR, ec);
  const std::filesystem::path kept = std::filesystem::path(SCREENSHOT_DIR) / png.filename();
  std::filesystem::path beside = kept;
  // The process id keeps two runs from writing the same temporary file.
  beside += ".tmp-" + std::to_string(::getpid());
  std::filesystem::copy_file(png, beside, std::filesystem::copy_options::overwrite_existing, ec);
  // After a failed copy the old picture stays, and the copy's error is the one reported.
  if (!ec) std::filesystem::rename(beside, kept, ec);
  EXPECT_FALSE(ec) << kept << ": " << ec.message();
}

std::filesystem::path FreshDir(const std::string& name) { return test_support::Scratch(name); }

}  // namespace qttest
