// The device's look in the Qt front end: its colours and sizes, scaled with
// the density, and the texts as the device draws them.
#pragma once

#include <wintypes.h>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class QPainter;
class QWidget;

namespace host::qt {

QString ToQ(const std::u16string& text);
std::u16string FromQ(const QString& text);

// A text of the program's resources (a control's, a menu's, a resource
// softkey's) as the device draws it: "&" marks a mnemonic, which the device
// does not underline, and "&&" is one "&".
QString WithoutMnemonics(const std::u16string& text);
// A text for a Qt button, shown as it stands: Qt would take an "&" in it as
// a mnemonic of its own.
QString ForButton(const QString& text);
// `text` in `width` pixels of `font`: shortened at a letter, with an
// ellipsis, when it is wider.
QString Elided(const QFont& font, const QString& text, int width);

// Colours and sizes of the device's look, scaled with its density.
struct Look {
  double scale = 1.0;  // dpi / 96
  int Px(double at96) const;
  QFont Font(double pixelsAt96, bool bold = false) const;
  QFont ControlFont() const;  // the dialog font: 8 points at the device's density

  static const QColor kTitleTop, kTitleBottom, kBarTop, kBarBottom, kText, kAccent, kFrame, kFace, kFaceDark,
      kReadOnly, kSelection, kWindow, kShade;
};
Look LookNow();  // from the window system's screen

// A window model's rectangle as Qt's.
inline QRect ToRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

void PaintGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom);

// Parsing a style sheet and polishing the widget under it again is the
// dearest thing a view's sync can do, and the bars resync on every event:
// the sheet is set only when it changed.
void SetSheet(QWidget* widget, const QString& sheet);

// Stacks `widgets` (lowest first) on top of their parent's other children,
// unless they already stand so: a needless restack repaints them, and the
// screen syncs after every event.
void RaiseInOrder(const std::vector<QWidget*>& widgets);

}  // namespace host::qt
