// Saving a picture as the user does it: the save dialog answered with a
// name and OK, and the BMP read back from the Pictures folder.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>

#include "core/utilities.h"
#include "platform/forms/common_dialog.h"

namespace tolvanix::test {

// The next file dialog takes the name and OK (SetFileDialogScript({}) ends it).
inline void AnswerSaveDialog(const QString& name) {
    platform::forms::SetFileDialogScript([name](QFileDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        static_cast<QDialog*>(d)->accept();
    });
}

inline QImage SavedPicture(const QString& name) {
    return QImage(GetMyPicturesDir() + name);
}

inline QColor CentreColour(const QImage& image) {
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace tolvanix::test
