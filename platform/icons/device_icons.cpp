#include "icons/device_icons.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <utility>

// The set is compiled in; a static library's resources are registered only
// when something calls for them.
static void RegisterDeviceIcons() { Q_INIT_RESOURCE(device_icons); }

namespace host::icons {
namespace {

QString PathOf(const QString& name) { return QStringLiteral(":/device-icons/%1.svg").arg(name); }

void EnsureRegistered() {
  static const bool registered = (RegisterDeviceIcons(), true);
  (void)registered;
}

}  // namespace

QImage Render(const QString& name, int size) {
  EnsureRegistered();
  // Painted anew on every frame of the screen: each size is drawn once.
  static std::map<std::pair<QString, int>, QImage> drawn;
  const auto key = std::make_pair(name, size);
  if (auto it = drawn.find(key); it != drawn.end()) return it->second;
  QImage image;
  QSvgRenderer renderer(PathOf(name));
  if (size > 0 && !name.contains(QLatin1Char('/')) && renderer.isValid()) {
    image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
  }
  drawn.emplace(key, image);
  return image;
}

bool Has(const QString& name) {
  EnsureRegistered();
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(PathOf(name));
}

QStringList Names() {
  EnsureRegistered();
  QStringList names;
  for (const QString& file : QDir(QStringLiteral(":/device-icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
    names << file.chopped(4);
  return names;
}

}  // namespace host::icons
