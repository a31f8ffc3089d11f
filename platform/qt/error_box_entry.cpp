// The screen module's second entry: a start-up error in a plain message box
// with the program's icon, for a run that would have shown the device.
#include "host/screen_module.h"
#include "qt/application.h"

#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>

namespace launcher = host::launcher;

namespace {

QIcon IconOf(const std::vector<host::resources::IconImage>& images) {
  QIcon icon;
  for (const host::resources::IconImage& image : images) {
    if (image.width <= 0 || image.height <= 0 || image.argb.size() != size_t(image.width) * image.height) continue;
    const QImage view(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
                      QImage::Format_ARGB32);
    icon.addPixmap(QPixmap::fromImage(view.copy()));
  }
  return icon;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void QuendarShowErrorBox(const launcher::ErrorBox& box) {
  int qtArgc = 1;
  char* qtArgv[] = {box.argv0, nullptr};
  host::qt::Application app(qtArgc, qtArgv);
  const QIcon icon = IconOf(box.icon);
  QApplication::setWindowIcon(icon);
  QMessageBox message(QMessageBox::Critical, QString::fromStdString(box.title), QString::fromStdString(box.text),
                      QMessageBox::Ok);
  if (!icon.isNull()) message.setIconPixmap(icon.pixmap(48));
  message.setWindowIcon(icon);
  message.exec();
}
