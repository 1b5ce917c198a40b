// What the play-list tests share: a loaded main window, a folder of media
// files, scripted answers for the file dialogs and short ways to fill and
// read the two lists.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "dialogs/about_box.h"
#include "mainwindow/main_form.h"
#include "mainwindow/play_list.h"
#include "platform/forms/common_dialog.h"
#include "platform/registry/registry_store.h"
#include "support/forms.h"
#include "support/test_files.h"
#include "videowindow/video_form.h"

namespace tolvanix::test {

// What a file dialog was asked to show, read while it was up.
struct SeenDialog {
    bool shown = false;
    QString title;
    QString okCaption;
    QString folder;
    QString fileName;
    QStringList filters;
    QString filter;
    bool confirmsOverwrite = true;
    bool multiSelect = false;
    bool mainEnabled = true;
    Hwnd commonDialogWnd = 0;
    std::int16_t openDialogKind = 0;
};

class PlayListFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
        SetCommand({});
        ASSERT_TRUE(dir_.isValid());
        form_ = &*kForm;
    }
    void TearDown() override {
        platform::forms::SetFileDialogScript({});
        test::UnloadForms();
    }

    // A file of the folder (made when missing), by its absolute path.
    QString Media(const QString& name) {
        const QString path = dir_.filePath(name);
        if (!QFileInfo::exists(path)) test::Put(path, "x");
        return path;
    }

    void Fill(const QStringList& paths) {
        for (const QString& p : paths) AppendPlayListPath(p);
    }
    QStringList Rows() const { return form_->ListJustFile.items(); }
    QStringList Paths() const { return form_->ListFullFile.items(); }
    std::vector<std::int32_t> Marks() const {
        std::vector<std::int32_t> marks;
        for (int r = 0; r < form_->ListJustFile.ListCount(); ++r)
            marks.push_back(form_->ListJustFile.ItemData(r));
        return marks;
    }
    int Selected() const { return form_->ListJustFile.ListIndex(); }

    // The next file dialog notes what it shows in seen_ and then answers
    // `typed` in its name box (empty: cancels).
    void Answer(const QString& typed) {
        platform::forms::SetFileDialogScript([this, typed](QFileDialog* d) {
            seen_.shown = true;
            seen_.title = d->windowTitle();
            seen_.okCaption = d->labelText(QFileDialog::Accept);
            seen_.folder = d->directory().absolutePath();
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen_.fileName = edit->text();
            seen_.filters = d->nameFilters();
            seen_.filter = d->selectedNameFilter();
            seen_.confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
            seen_.multiSelect = d->fileMode() == QFileDialog::ExistingFiles;
            seen_.mainEnabled = form_->Enabled();
            seen_.commonDialogWnd = platform::forms::ActiveFileDialog();
            seen_.openDialogKind = gOpenDialogKind;
            if (typed.isEmpty()) {
                d->reject();
                return;
            }
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog*>(d)->accept();  // as the OK button does
        });
    }
    // Several files of one folder, as the name box takes them.
    static QString Typed(const QStringList& names) {
        QString typed;
        for (const QString& n : names) typed += u'"' + n + QStringLiteral("\" ");
        return typed.trimmed();
    }

    KForm* form_ = nullptr;
    QTemporaryDir dir_;
    SeenDialog seen_;
};

}  // namespace tolvanix::test
