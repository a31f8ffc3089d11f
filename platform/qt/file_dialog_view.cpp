#include "qt/file_dialog_view.h"

#include "icons/device_icons.h"
#include "qt/drop_down.h"
#include "windows/host_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace host::qt {

namespace {

// A picture for the file list: a folder or a page, from the device's icons.
QIcon EntryIcon(bool folder, int size) {
  return QIcon(QPixmap::fromImage(icons::Render(folder ? QStringLiteral("folder") : QStringLiteral("file"), size)));
}

}  // namespace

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
  ConfirmFromLoop();
}

void FileDialogView::Ok() {
  QListWidgetItem* item = list_->currentItem();
  // A folder chosen in the list opens; otherwise the name field is confirmed.
  if (item && item->isSelected() && item->data(Qt::UserRole).toBool()) {
    Activated(item);
    return;
  }
  ConfirmFromLoop();
}

// A confirmed file may be opened by the shell (File Explorer installs a
// package and says so in a box): that runs from the loop, outside Qt's event
// handlers, as the program's input does, so that the reset button and the
// Start menu act over what it shows.
void FileDialogView::ConfirmFromLoop() {
  screen_.frontEnd().PostDeviceInput([this] {
    if (!dialog_.done()) Report(dialog_.Confirm());
  });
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
