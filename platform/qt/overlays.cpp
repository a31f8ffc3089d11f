#include "qt/overlays.h"

#include "qt/drop_down.h"
#include "shell/host_shell.h"
#include "windows/host_windows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace host::qt {

namespace {

constexpr UINT kTypeMask = 0x0F, kIconMask = 0xF0;

QString PanelStyle(const Look& look) {
  return QStringLiteral("#panel { background: #ffffff; border: %1px solid #6d7f99; border-radius: %2px; }"
                        "#caption { color: white; font: bold %3px 'DejaVu Sans';"
                        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3c74c9, stop:1 #123f8c);"
                        " padding-left: %4px; border-top-left-radius: %2px; border-top-right-radius: %2px; }")
      .arg(std::max(1, look.Px(1)))
      .arg(look.Px(4))
      .arg(look.Px(11))
      .arg(look.Px(6));
}

QRect WorkRect() {
  RECT r = windows::WorkArea();
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The icon of a message box's kind.
class KindIcon : public QWidget {
 public:
  KindIcon(UINT icon, QWidget* parent) : QWidget(parent), icon_(icon) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(r.height() * 0.62));
    p.setFont(font);
    if (icon_ == MB_ICONEXCLAMATION) {
      QPainterPath triangle;
      triangle.moveTo(r.center().x(), r.top());
      triangle.lineTo(r.right(), r.bottom());
      triangle.lineTo(r.left(), r.bottom());
      triangle.closeSubpath();
      p.setPen(QPen(QColor(0x9a, 0x6d, 0x00), 1));
      p.setBrush(QColor(0xf8, 0xc8, 0x2a));
      p.drawPath(triangle);
      p.setPen(Qt::black);
      p.drawText(r.adjusted(0, r.height() * 0.2, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
      return;
    }
    QColor fill = icon_ == MB_ICONHAND ? QColor(0xd6, 0x2f, 0x2f) : QColor(0x2f, 0x6b, 0xd0);
    QString glyph = icon_ == MB_ICONHAND ? QStringLiteral("\u00d7") : icon_ == MB_ICONQUESTION ? QStringLiteral("?")
                                                                                             : QStringLiteral("i");
    p.setPen(QPen(fill.darker(130), 1));
    p.setBrush(fill);
    p.drawEllipse(r);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, glyph);
  }

 private:
  UINT icon_;
};

// A picture for the file list: a folder or a page.
QIcon EntryIcon(bool folder, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  if (folder) {
    p.setPen(QPen(QColor(0xb0, 0x84, 0x1c), 1));
    p.setBrush(QColor(0xf5, 0xcf, 0x5c));
    QPainterPath path;
    path.moveTo(s * 0.06, s * 0.25);
    path.lineTo(s * 0.40, s * 0.25);
    path.lineTo(s * 0.48, s * 0.35);
    path.lineTo(s * 0.94, s * 0.35);
    path.lineTo(s * 0.94, s * 0.85);
    path.lineTo(s * 0.06, s * 0.85);
    path.closeSubpath();
    p.drawPath(path);
  } else {
    p.setPen(QPen(QColor(0x6d, 0x7f, 0x99), 1));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(s * 0.2, s * 0.08);
    page.lineTo(s * 0.62, s * 0.08);
    page.lineTo(s * 0.82, s * 0.28);
    page.lineTo(s * 0.82, s * 0.92);
    page.lineTo(s * 0.2, s * 0.92);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(0x9a, 0xb0, 0xd0), 1));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(s * 0.32, s * (0.45 + i * 0.14)), QPointF(s * 0.7, s * (0.45 + i * 0.14)));
  }
  return QIcon(pixmap);
}

}  // namespace

// ---- Message boxes ----

MessageBoxView::MessageBoxView(DeviceScreen& screen, const QString& text, const QString& caption, UINT type)
    : Overlay(&screen), screen_(screen), type_(type) {
  setObjectName(QStringLiteral("messagebox"));
  switch (type & kTypeMask) {
    case MB_OKCANCEL: answers_ = {{QStringLiteral("OK"), IDOK}, {QStringLiteral("Cancel"), IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      answers_ = {{QStringLiteral("Abort"), IDABORT}, {QStringLiteral("Retry"), IDRETRY},
                  {QStringLiteral("Ignore"), IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      answers_ = {{QStringLiteral("Yes"), IDYES}, {QStringLiteral("No"), IDNO}, {QStringLiteral("Cancel"), IDCANCEL}};
      break;
    case MB_YESNO: answers_ = {{QStringLiteral("Yes"), IDYES}, {QStringLiteral("No"), IDNO}}; break;
    case MB_RETRYCANCEL: answers_ = {{QStringLiteral("Retry"), IDRETRY}, {QStringLiteral("Cancel"), IDCANCEL}}; break;
    default: answers_ = {{QStringLiteral("OK"), IDOK}}; break;
  }
  const Look look = LookNow();
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("panel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(PanelStyle(look));
  caption_ = new QLabel(caption, panel_);
  caption_->setObjectName(QStringLiteral("caption"));
  icon_ = new KindIcon(type & kIconMask, panel_);
  icon_->setVisible((type & kIconMask) != 0);
  text_ = new QLabel(text, panel_);
  text_->setObjectName(QStringLiteral("messagebox-text"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setFont(look.Font(11));
  if (answers_.size() > 2) {
    for (const auto& [label, id] : answers_) {
      auto* button = new QPushButton(label, panel_);
      button->setObjectName(QStringLiteral("messagebox-button-%1").arg(id));
      button->setFocusPolicy(Qt::NoFocus);
      button->setFont(look.ControlFont());
      connect(button, &QPushButton::clicked, [this, id = id] { Answer(id); });
      buttons_.push_back(button);
    }
  }
  Relayout();
}

int MessageBoxView::CloseResult() const {
  switch (type_ & kTypeMask) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_OK: return IDOK;
    default: return IDCANCEL;
  }
}

void MessageBoxView::Answer(int id) {
  answered_ = true;
  result_ = id;
}

std::vector<Softkey> MessageBoxView::Softkeys() {
  std::vector<Softkey> keys;
  if (answers_.size() > 2) return keys;
  for (const auto& [label, id] : answers_) keys.push_back({label, true, [this, id = id] { Answer(id); }});
  return keys;
}

bool MessageBoxView::Key(int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Answer(answers_.front().second);
  } else if (key == Qt::Key_Escape) {
    if ((type_ & kTypeMask) != MB_ABORTRETRYIGNORE) Answer(CloseResult());
  }
  return true;  // nothing reaches the dialog underneath
}

void MessageBoxView::Relayout() {
  const Look look = LookNow();
  const QRect work = WorkRect();
  setGeometry(work);
  const int margin = look.Px(8), pad = look.Px(8);
  const int w = work.width() - 2 * margin;
  const int captionH = look.Px(20);
  const int iconSize = (type_ & kIconMask) ? look.Px(28) : 0;
  const int textX = pad + (iconSize ? iconSize + pad : 0);
  const int textW = w - textX - pad;
  const int textH = std::max(iconSize, text_->heightForWidth(textW));
  const int buttonsH = buttons_.empty() ? 0 : look.Px(22) + pad;
  const int h = std::min(captionH + pad + textH + pad + buttonsH, work.height() - 2 * margin);
  panel_->setGeometry(margin, (work.height() - h) / 2, w, h);
  caption_->setGeometry(0, 0, w, captionH);
  icon_->setGeometry(pad, captionH + pad, iconSize, iconSize);
  text_->setGeometry(textX, captionH + pad, textW, textH);
  if (!buttons_.empty()) {
    const int count = static_cast<int>(buttons_.size());
    const int bw = (w - pad * (count + 1)) / count;
    for (int i = 0; i < count; ++i)
      buttons_[i]->setGeometry(pad + i * (bw + pad), h - look.Px(22) - pad, bw, look.Px(22));
  }
}

void MessageBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Look::kShade);
}

// ---- Menus ----

MenuView::MenuView(DeviceScreen& screen, HMENU menu, int x, int y) : Overlay(&screen), screen_(screen) {
  setObjectName(QStringLiteral("menu"));
  const Look look = LookNow();
  const windows::Screen now = windows::GetScreen();
  anchor_ = QPointF(x / double(std::max(1, now.width)), y / double(std::max(1, now.height)));
  onBar_ = y >= windows::WorkArea().bottom;
  underneath_ = screen.ShownSoftkeys();
  if (auto open = shell::SoftkeyMenuOpen()) heldKey_ = open->index;
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("panel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(
      QStringLiteral("#panel { background: #ffffff; border: %1px solid #6d7f99; }"
                     "QPushButton { color: #1a1a1a; background: transparent; border: none; text-align: left;"
                     " padding: 0px %2px; font: %3px 'DejaVu Sans'; }"
                     "QPushButton:disabled { color: #9aa3ae; }"
                     "QPushButton[highlighted=\"true\"] { color: white; background: #2f6bd0; }")
          .arg(std::max(1, look.Px(1)))
          .arg(look.Px(8))
          .arg(look.Px(12)));
  for (const windows::MenuItemInfo& item : windows::MenuItems(menu)) {
    Row row;
    row.id = item.id;
    row.submenu = item.submenu;
    row.enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    if (!(item.flags & MF_SEPARATOR)) {
      QString text = WithoutMnemonics(item.text);
      if (item.flags & MF_CHECKED) text = QStringLiteral("\u2713 ") + text;
      if (item.submenu) text += QStringLiteral("  \u25b8");
      row.button = new QPushButton(ForButton(text), panel_);
      row.button->setProperty("label", text);
      row.button->setObjectName(QStringLiteral("menu-item-%1").arg(item.id));
      row.button->setFocusPolicy(Qt::NoFocus);
      row.button->setEnabled(row.enabled);
      const int index = static_cast<int>(rows_.size());
      connect(row.button, &QPushButton::clicked, [this, index] { Choose(index); });
    }
    rows_.push_back(row);
  }
  Relayout();
}

UINT MenuView::Pick(DeviceScreen& screen, HMENU menu, int x, int y) {
  // The keys underneath stay on the bar; pressing one closes the menu.
  screen.Sync();
  MenuView view(screen, menu, x, y);
  {
    OverlayShown shown(screen, view);
    screen.frontEnd().EndHereIfFirstFrame();
    RunNestedLoop(screen.frontEnd(), [&] { return view.done_; });
  }
  return view.done_ ? view.result_ : 0;
}

std::vector<Softkey> MenuView::Softkeys() {
  // The bar keeps its labels, the key of the menu held down; pressing either
  // key while the menu is open closes it, as on the device.
  std::vector<Softkey> keys;
  for (size_t i = 0; i < 2; ++i) {
    Softkey key{i < underneath_.size() ? underneath_[i].label : QString(), true, [this] { done_ = true; }};
    key.pressed = static_cast<int>(i) == heldKey_;
    keys.push_back(std::move(key));
  }
  return keys;
}

void MenuView::Choose(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  const Row& r = rows_[row];
  if (!r.button || !r.enabled) return;
  if (r.submenu) {
    QPoint at = panel_->geometry().topRight() + geometry().topLeft();
    UINT picked = Pick(screen_, r.submenu, at.x(), at.y() + r.button->y() + r.button->height());
    if (picked) {
      result_ = picked;
      done_ = true;
    }
    return;
  }
  result_ = r.id;
  done_ = true;
}

void MenuView::Highlight(int row) {
  highlighted_ = row;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (!rows_[i].button) continue;
    rows_[i].button->setProperty("highlighted", i == row);
    rows_[i].button->style()->unpolish(rows_[i].button);
    rows_[i].button->style()->polish(rows_[i].button);
  }
}

bool MenuView::Key(int key, Qt::KeyboardModifiers) {
  const int count = static_cast<int>(rows_.size());
  auto step = [&](int from, int by) {
    for (int i = 1; i <= count; ++i) {
      int at = ((from + by * i) % count + count) % count;
      if (rows_[at].button && rows_[at].enabled) return at;
    }
    return -1;
  };
  if (key == Qt::Key_Escape) done_ = true;
  else if (key == Qt::Key_Down) Highlight(step(highlighted_ < 0 ? -1 : highlighted_, 1));
  else if (key == Qt::Key_Up) Highlight(step(highlighted_ < 0 ? 0 : highlighted_, -1));
  else if (key == Qt::Key_Return || key == Qt::Key_Enter) Choose(highlighted_);
  return true;
}

void MenuView::mousePressEvent(QMouseEvent* event) {
  // A tap beside the menu dismisses it.
  if (!panel_->geometry().contains(event->position().toPoint())) done_ = true;
}

void MenuView::Relayout() {
  const Look look = LookNow();
  const QRect work = WorkRect();
  setGeometry(work);
  const int rowH = look.Px(22), sepH = look.Px(7);
  QFontMetrics metrics(look.Font(12));
  int w = look.Px(90), h = 2 * std::max(1, look.Px(1));
  const int room = look.Px(28);  // the row's padding and a little air
  for (const Row& r : rows_) {
    if (r.button) w = std::max(w, metrics.horizontalAdvance(r.button->property("label").toString()) + room);
    h += r.button ? rowH : sepH;
  }
  // No wider than the screen: a long name ends in an ellipsis.
  w = std::min(w, work.width());
  for (const Row& r : rows_) {
    if (!r.button) continue;
    const QString label = r.button->property("label").toString();
    r.button->setText(ForButton(metrics.horizontalAdvance(label) > w - room ? Elided(look.Font(12), label, w - room)
                                                                              : label));
  }
  // The menu rises from the softkey: its lower edge on the menu bar.
  const windows::Screen now = windows::GetScreen();
  const int ax = static_cast<int>(anchor_.x() * now.width + 0.5);
  const int ay = onBar_ ? work.bottom() + 1 : static_cast<int>(anchor_.y() * now.height + 0.5);
  int x = std::clamp(ax - work.left(), 0, std::max(0, work.width() - w));
  int y = std::clamp(ay - work.top() - h, 0, std::max(0, work.height() - h));
  panel_->setGeometry(x, y, w, h);
  int top = std::max(1, look.Px(1));
  for (Row& r : rows_) {
    if (r.button) {
      r.button->setGeometry(std::max(1, look.Px(1)), top, w - 2 * std::max(1, look.Px(1)), rowH);
      top += rowH;
    } else {
      auto* line = panel_->findChild<QWidget*>(QStringLiteral("sep-%1").arg(top));
      if (!line) {
        line = new QWidget(panel_);
        line->setObjectName(QStringLiteral("sep-%1").arg(top));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, Look::kFrame);
        line->setPalette(palette);
      }
      line->setGeometry(look.Px(6), top + sepH / 2, w - 2 * look.Px(6), std::max(1, look.Px(1)));
      top += sepH;
    }
  }
}

// ---- File dialogs ----

FileDialogView::FileDialogView(DeviceScreen& screen, FileDialog& dialog)
    : Overlay(&screen), screen_(screen), dialog_(dialog) {
  setObjectName(QStringLiteral("filedialog"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Look::kWindow);
  setPalette(palette);
  const Look look = LookNow();
  folder_ = new QLabel(this);
  folder_->setObjectName(QStringLiteral("filedialog-folder"));
  folder_->setFont(look.Font(11, true));
  folder_->setStyleSheet(QStringLiteral("color: #1a52a8;"));
  up_ = new QPushButton(QStringLiteral("Up"), this);
  up_->setObjectName(QStringLiteral("filedialog-up"));
  up_->setFocusPolicy(Qt::NoFocus);
  up_->setFont(look.ControlFont());
  connect(up_, &QPushButton::clicked, [this] {
    if (dialog_.Up()) Refill();
  });
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("filedialog-list"));
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFont(look.Font(11));
  list_->setIconSize(QSize(look.Px(16), look.Px(16)));
  // A selected row is drawn where it stood, only its colours change; the
  // scroll bar is as wide as the window system's, from the density.
  list_->setStyleSheet(QStringLiteral("QListWidget { border: %1px solid #8a9bb4; background: white; color: #1a1a1a;"
                                      " outline: none; }"
                                      "QListWidget::item { padding: %2px; border: none; margin: 0px; }"
                                      "QListWidget::item:selected { background: #2f6bd0; color: white; }"
                                      "QScrollBar:vertical { width: %3px; }")
                           .arg(std::max(1, look.Px(1)))
                           .arg(look.Px(1))
                           .arg(GetSystemMetrics(SM_CXVSCROLL)));
  connect(list_, &QListWidget::itemClicked, [this](QListWidgetItem* item) {
    if (dialog_.opensOnTap()) {
      Activated(item);
      return;
    }
    if (!item->data(Qt::UserRole).toBool()) {
      dialog_.SelectFile(FromQ(item->text()));
      if (name_) name_->setText(ToQ(dialog_.fileName()));
    }
  });
  connect(list_, &QListWidget::itemDoubleClicked, [this](QListWidgetItem* item) {
    if (!dialog_.opensOnTap()) Activated(item);  // a browser opened it at the first tap
  });
  typeLabel_ = new QLabel(QStringLiteral("Type:"), this);
  typeLabel_->setFont(look.ControlFont());
  filter_ = new DropDown(screen.frontEnd(), this, QStringLiteral("filedialog-filter"));
  std::vector<std::u16string> filters;
  for (const FileFilter& f : dialog_.filters()) filters.push_back(f.description);
  if (filters.empty()) filters.push_back(u"All Files");
  filter_->SetItems(std::move(filters), static_cast<int>(dialog_.filterIndex()));
  filter_->OnPick([this](int index) {
    if (dialog_.SelectFilter(static_cast<size_t>(index))) Refill();
  });
  if (dialog_.kind() == FileDialogKind::Save) {
    nameLabel_ = new QLabel(QStringLiteral("Name:"), this);
    nameLabel_->setFont(look.ControlFont());
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("filedialog-name"));
    name_->setFont(look.ControlFont());
    name_->setText(ToQ(dialog_.fileName()));
    connect(name_, &QLineEdit::textEdited, [this](const QString& text) { dialog_.TypeName(FromQ(text)); });
  }
  Refill();
  Relayout();
}

QString FileDialogView::Caption() { return ToQ(dialog_.title()); }

std::vector<Softkey> FileDialogView::Softkeys() {
  // While the filter list is down, a softkey only closes it, as a tap
  // anywhere outside the list does.
  auto unless = [this](void (FileDialogView::*press)()) {
    return [this, press] {
      if (filter_->dropped()) filter_->Close();
      else (this->*press)();
    };
  };
  return {{QStringLiteral("OK"), true, unless(&FileDialogView::Ok)},
          {QStringLiteral("Cancel"), true, unless(&FileDialogView::Cancel)}};
}

void FileDialogView::Cancel() { dialog_.Cancel(); }

void FileDialogView::Refill() {
  const Look look = LookNow();
  ShowFolder();
  list_->clear();
  const int iconSize = look.Px(16);
  for (const FileDialogEntry& entry : dialog_.Entries()) {
    auto* item = new QListWidgetItem(EntryIcon(entry.folder, iconSize), ToQ(entry.name), list_);
    item->setData(Qt::UserRole, entry.folder);
  }
  up_->setEnabled(dialog_.folder() != u"\\");
}

void FileDialogView::ShowFolder() {
  // A deep folder ends in an ellipsis short of the Up button.
  const QString folder = ToQ(dialog_.folder());
  folder_->setProperty("folder", folder);
  folder_->setText(Elided(folder_->font(), folder, folder_->width()));
}

void FileDialogView::Activated(QListWidgetItem* item) {
  if (!item) return;
  if (item->data(Qt::UserRole).toBool()) {
    if (dialog_.EnterFolder(FromQ(item->text()))) Refill();
    return;
  }
  dialog_.SelectFile(FromQ(item->text()));
  if (name_) name_->setText(ToQ(dialog_.fileName()));
  Report(dialog_.Confirm());
}

void FileDialogView::Ok() {
  QListWidgetItem* item = list_->currentItem();
  // A folder chosen in the list opens; otherwise the name field is confirmed.
  if (item && item->isSelected() && item->data(Qt::UserRole).toBool()) {
    Activated(item);
    return;
  }
  Report(dialog_.Confirm());
}

void FileDialogView::Report(ConfirmResult result) {
  QString text;
  switch (result) {
    case ConfirmResult::Accepted:
    case ConfirmResult::Declined: return;
    case ConfirmResult::Opened: Refill(); return;  // what it opened may have changed the folder
    case ConfirmResult::EnteredFolder:
      Refill();
      if (name_) name_->clear();
      return;
    // The open form has no name field to type into.
    case ConfirmResult::NoName:
      text = name_ ? QStringLiteral("Choose a file, or type its name.") : QStringLiteral("Choose a file in the list.");
      break;
    case ConfirmResult::InvalidName: text = QStringLiteral("The file name is not valid."); break;
    case ConfirmResult::PathNotFound: text = QStringLiteral("The folder does not exist."); break;
    case ConfirmResult::FileNotFound:
      text = name_ ? QStringLiteral("The file does not exist.") : QStringLiteral("Choose a file in the list.");
      break;
  }
  screen_.frontEnd().MessageBox(nullptr, FromQ(text), dialog_.title(), MB_OK | MB_ICONEXCLAMATION);
}

bool FileDialogView::Key(int key, Qt::KeyboardModifiers modifiers) {
  if (filter_->Key(key, modifiers)) return true;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Ok(); return true;
    case Qt::Key_Escape: dialog_.Cancel(); return true;
    case Qt::Key_Backspace:
      if (name_ && name_->hasFocus()) return false;
      if (dialog_.Up()) Refill();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      int row = list_->currentRow() + (key == Qt::Key_Down ? 1 : -1);
      if (row >= 0 && row < list_->count()) {
        list_->setCurrentRow(row);
        if (QListWidgetItem* item = list_->item(row); item && !item->data(Qt::UserRole).toBool()) {
          dialog_.SelectFile(FromQ(item->text()));
          if (name_) name_->setText(ToQ(dialog_.fileName()));
        }
      }
      return true;
    }
    default:
      // Typing goes to the name field of the save form.
      if (name_) {
        name_->setFocus();
        return false;
      }
      return true;
  }
}

void FileDialogView::Relayout() {
  const Look look = LookNow();
  const QRect work = WorkRect();
  setGeometry(work);
  const int m = look.Px(4), rowH = look.Px(20), gap = look.Px(4);
  const int w = work.width(), h = work.height();
  const int upW = look.Px(40);
  folder_->setGeometry(m, m, w - 3 * m - upW, rowH);
  ShowFolder();
  up_->setGeometry(w - m - upW, m, upW, rowH);
  const int labelW = look.Px(40);
  int bottom = h - m;
  if (name_) {
    nameLabel_->setGeometry(m, bottom - rowH, labelW, rowH);
    name_->setGeometry(m + labelW, bottom - rowH, w - 2 * m - labelW, rowH);
    bottom -= rowH + gap;
  }
  typeLabel_->setGeometry(m, bottom - rowH, labelW, rowH);
  filter_->SetGeometry(QRect(m + labelW, bottom - rowH, w - 2 * m - labelW, rowH));
  bottom -= rowH + gap;
  const int top = m + rowH + gap;
  list_->setGeometry(m, top, w - 2 * m, bottom - top);
}

}  // namespace host::qt
