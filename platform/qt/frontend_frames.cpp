// The run's first frame: the screenshots, and the runs that end there.
#include "qt/qt_frontend.h"

#include "image/host_files.h"
#include "qt/device_screen.h"
#include "qt/device_window.h"
#include "windows/host_windows.h"

#include <QBuffer>

#include <cstring>

namespace host::qt {

void QtFrontEnd::EndAtFirstFrame(std::function<void()> onFirstFrame) { onFirstFrame_ = std::move(onFirstFrame); }

void QtFrontEnd::EndAtHomeFrame(std::function<void()> onHomeFrame) { onHomeFrame_ = std::move(onHomeFrame); }

void QtFrontEnd::SaveScreenshot() {
  // Encoded in memory, then put in place in one step: a full disk or the
  // file-size limit leaves what stood there, not half a picture.
  QByteArray png;
  QBuffer buffer(&png);
  const bool encoded = buffer.open(QIODevice::WriteOnly) && Grab().save(&buffer, "PNG");
  const int failed = encoded ? image::ReplaceFile(screenshot_, std::string_view(png.constData(), png.size())) : 0;
  if (encoded && failed == 0) {
    screenshotTaken_ = true;
  } else {
    screenshotError_ = "cannot write the screenshot \"" + screenshot_.string() + "\": " +
                       (encoded ? std::strerror(failed) : "the picture could not be encoded");
  }
}

void QtFrontEnd::SetScreenshot(const std::filesystem::path& file) {
  screenshot_ = file;
  EndAtFirstFrame([this] { SaveScreenshot(); });
}

void QtFrontEnd::SetHomeScreenshot(const std::filesystem::path& file) {
  screenshot_ = file;
  EndAtHomeFrame([this] { SaveScreenshot(); });
}

QImage QtFrontEnd::Grab() {
  DeviceScreen* screen = window_->screen();
  screen->Sync();
  // Drawn at the device's own pixels whatever the host's scale: a grab would
  // take the scaled desktop's.
  QImage image(screen->DeviceSize(), QImage::Format_RGB32);
  image.fill(Qt::black);
  screen->render(&image);
  // In the device's own pixels, whatever the zoom.
  const int scale = windows::ProgramScale();
  if (scale > 1) image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return image;
}

bool QtFrontEnd::EndHereIfFirstFrame() { return EndAt(onFirstFrame_); }

bool QtFrontEnd::EndAt(std::function<void()>& frameCall) {
  if (!frameCall) return false;
  DeviceScreen* screen = window_->screen();
  screen->MarkDirty();
  screen->Sync();
  // Paint it once for real.
  if (window_->isVisible()) screen->repaint();
  auto call = std::move(frameCall);
  frameCall = nullptr;
  call();
  endRequested_ = true;
  return true;
}

}  // namespace host::qt
