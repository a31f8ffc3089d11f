// The device's icon set: the pictures the device shows for its programs, its
// Today items, the TouchFLO tabs and the file dialog's folders and files.
// Each is drawn once as a vector picture and rendered at whatever size the
// density asks, so that it stays crisp at every density and zoom. The device
// data names them; a name is the picture's file name without ".svg".
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace host::icons {

// The icon drawn `size` pixels square on a transparent ground, the same
// pixels each time; a null image for a name the set has not.
QImage Render(const QString& name, int size);
bool Has(const QString& name);
QStringList Names();

// What a program without an icon of its own shows.
inline constexpr char16_t kGeneric[] = u"program";

}  // namespace host::icons
