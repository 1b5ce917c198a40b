// File associations: the stored keys exactly as they are written and taken
// away, the desktop's default through xdg-mime, RM and RMVB sharing one MIME
// type, a program path a desktop entry cannot hold, and the dialog cForm.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#include "core/settings_store.h"
#include "dialogs/associations_dialog.h"
#include "dialogs/file_associations.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/desktop_associations.h"
#include "support/scoped_env.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;

// The MIME type that both RM and RMVB map to; the RealMedia test checks the desktop default for it
// directly rather than through either file type.
constexpr char kRealMedia[] = "application/vnd.rn-realmedia";

// What xdg-mime answers, as a file manager without a desktop of its own
// would ask; "" when it fails.
QString XdgMimeDefault(const QString& mime) {
    // Starts from this process's environment and removes the session variables, so xdg-mime cannot
    // hand the query to a desktop-specific tool and must read the mimeapps.list files under the
    // scoped XDG home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(v);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("xdg-mime", {"query", "default", mime});
    // A query still running after 60 seconds gives an empty string, the same as a failed one, so a
    // caller comparing against a desktop file name sees a mismatch instead of waiting forever.
    if (!p.waitForFinished(60000)) return {};
    // Trimming drops the newline after the answer, leaving just the file name, e.g.
    // "other.desktop".
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Public: the cases of a table change it through a reference.
class FileAssociations : public ::testing::Test {
  public:
    // Runs before every test and is called again by hand for each row of the association table, so
    // each step must cope with running twice in the same home; files are written over, not added
    // to.
    void SetUp() override {
        folder_ = home_.Path() + "/Player";
        exe_ = folder_ + "/tolvanix";
        // The install folder must hold a real executable; later tests expect nothing to be written
        // or reported as associated when it does not.
        MakeExecutable(exe_);
        // The folder the association code reads to find the player; exe_ is the executable it is
        // expected to resolve to.
        SaveMySetting(kSectionMain, kValueInstallPath, folder_);
        // Another program that was the default for MP4 before us.
        QDir().mkpath(home_.DataFolder() + "/applications");
        // Seeds a rival desktop entry, and the next line names it the default for video/mp4, so
        // tests can check that associating replaces it and disconnecting restores the list byte
        // for byte.
        test::Put(home_.DataFolder() + "/applications/other.desktop",
                  "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\nMimeType=video/mp4;\n");
        test::Put(List(), "[Default Applications]\nvideo/mp4=other.desktop;\n");
    }
    void TearDown() override {
        // Unloading the dialog and delivering its deferred deletes destroys the form while the
        // scoped home still exists, so the next test gets a fresh form.
        cForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void MakeExecutable(const QString& path) {
        // Creates the parent folder first, so paths like "<home>/New/tolvanix" work when that
        // folder does not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::Put(path, "#!/bin/sh\nexit 0\n");
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    // The user's mimeapps.list inside the scoped config folder; xdg-mime and the association code
    // both read it.
    QString List() const { return home_.ConfigFolder() + "/mimeapps.list"; }
    // The unnamed default value of a key under the classes root, which every assertion compares
    // with the expected identifier, command or icon.
    static QString Stored(const QString& key) { return GetClassesRootDefault(key); }
    static bool Exists(const QString& key) {
        return RegistryStore::Default().KeyExists(RegHive::ClassesRoot, key);
    }
    // The raw bytes of the classes-root hive file, used to prove a call wrote nothing by comparing
    // before and after.
    static QByteArray ClassesRoot() {
        return test::Contents(RegistryStore::Default().HiveFile(RegHive::ClassesRoot));
    }

    // Points the XDG home, data and config folders at a temporary place for one test, so desktop
    // entries and mimeapps.list never touch the real user's files.
    test::ScopedXdgHome home_;
    QString folder_, exe_;
};

TEST_F(FileAssociations, StoredKeysNameTheInstalledExecutable) {
    const QString q = "\"";
    // With or without a trailing slash, the folder must resolve to the same executable, e.g.
    // folder_ + "/" still gives the command "\"<home>/Player/tolvanix\" %L".
    for (const QString& installPath : {folder_, folder_ + "/"}) {
        SCOPED_TRACE(installPath.toStdString());
        // Clearing the identifier key between rows makes the second row write from scratch instead
        // of passing on what the first left behind.
        RegistryStore::Default().DeleteKey(RegHive::ClassesRoot, "zqFile");
        SaveMySetting(kSectionMain, kValueInstallPath, installPath);
        ConnectFileType("MP3", 3);
        EXPECT_EQ(Stored(".MP3"), "zqFile\\MP3");
        // The command is the quoted executable followed by %L; the icon on the next line is the
        // same quoted path followed by the index passed to ConnectFileType, here 3.
        EXPECT_EQ(Stored("zqFile\\MP3\\shell\\open\\command"), q + exe_ + q + " %L");
        EXPECT_EQ(Stored("zqFile\\MP3\\DefaultIcon"), q + exe_ + q + ",3");
        // The type key itself holds no named values, only its subkeys.
        EXPECT_EQ(RegistryStore::Default().ValueNames(RegHive::ClassesRoot, "zqFile\\MP3"), QStringList{});
        EXPECT_TRUE(IsFileTypeAssociated("MP3"));
    }
    // Twice is once.
    const QByteArray once = ClassesRoot();
    // Connecting a type that is already associated must leave the hive file unchanged, byte for
    // byte.
    ConnectFileType("MP3", 3);
    EXPECT_EQ(ClassesRoot(), once);

    // Without an installed executable nothing is written.
    for (const QString& installPath : {QString(), home_.Path() + "/Elsewhere"}) {
        // An empty path and a folder with no executable both count as not installed: WAV gets no
        // extension key, and MP3, whose keys remain from above, is no longer reported as
        // associated.
        SaveMySetting(kSectionMain, kValueInstallPath, installPath);
        ConnectFileType("WAV", 4);
        EXPECT_FALSE(Exists(".WAV"));
        EXPECT_FALSE(IsFileTypeAssociated("MP3"));
    }
}

TEST_F(FileAssociations, RemovingTakesOnlyOurIdentifierAndTheKeysBelowIt) {
    // Each case overwrites the extension's default value after connecting, then checks what
    // DisconnectFileType leaves in it.
    struct Case {
        const char* what;
        QString extensionDefault;  // before removing
        QString after;
    };
    // Only an exact match of the written identifier is cleared; "zqfile\\mp3" differs only in case
    // and is kept, like another program's identifier.
    const Case cases[] = {
        {"ours", "zqFile\\MP3", ""},
        {"ours in another case", "zqfile\\mp3", "zqfile\\mp3"},
        {"another program's", "OtherPlayer.mp3", "OtherPlayer.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectFileType("MP3", 3);
        RegWriteString(HKEY_CLASSES_ROOT, ".MP3", "", c.extensionDefault);
        // A value owned by someone else on the extension key must survive removal in every case.
        RegWriteString(HKEY_CLASSES_ROOT, ".MP3", "Content Type", "audio/mpeg");
        DisconnectFileType("MP3");
        EXPECT_EQ(Stored(".MP3"), c.after);
        EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, ".MP3", "Content Type"), "audio/mpeg");
        EXPECT_FALSE(Exists("zqFile\\MP3"));
        // The parent identifier key stays even after its last type subkey is gone.
        EXPECT_TRUE(Exists("zqFile"));
        EXPECT_FALSE(IsFileTypeAssociated("MP3"));
    }
    // A key with a subkey of someone else's stays, with that subkey.
    ConnectFileType("MP3", 3);
    // An edit verb written by someone else under our type key keeps that key alive; only the open
    // command and the icon are deleted.
    RegWriteString(HKEY_CLASSES_ROOT, "zqFile\\MP3\\shell\\edit\\command", "", "editor");
    DisconnectFileType("MP3");
    EXPECT_FALSE(Exists("zqFile\\MP3\\shell\\open"));
    EXPECT_FALSE(Exists("zqFile\\MP3\\DefaultIcon"));
    EXPECT_EQ(Stored("zqFile\\MP3\\shell\\edit\\command"), "editor");
}

TEST_F(FileAssociations, AssociatedOnlyWhenTheKeysAndTheDesktopSaySo) {
    // Each row associates one type on a fresh setup, applies one change, then checks
    // IsFileTypeAssociated; the rows show it needs the command, the installed executable and the
    // desktop default, but not the icon.
    struct Case {
        const char* what;
        const char* type;
        std::function<void(FileAssociations&)> change;  // after associating
        bool associated;
    };
    const Case cases[] = {
        {"as written", "MP4", [](FileAssociations&) {}, true},
        {"icon missing", "MP4",
         [](FileAssociations&) {
             RegistryStore::Default().DeleteKey(RegHive::ClassesRoot, "zqFile\\MP4\\DefaultIcon");
         },
         true},
        {"installed elsewhere since", "MP4",
         [](FileAssociations& t) {
             MakeExecutable(t.home_.Path() + "/New/tolvanix");
             SaveMySetting(kSectionMain, kValueInstallPath, t.home_.Path() + "/New");
         },
         false},
        {"executable gone", "MP4", [](FileAssociations& t) { QFile::remove(t.exe_); }, false},
        {"command changed", "MP4",
         [](FileAssociations& t) {
             RegWriteString(HKEY_CLASSES_ROOT, "zqFile\\MP4\\shell\\open\\command", "",
                            "\"" + t.exe_ + "\" %1");
         },
         false},
        {"desktop default changed by the user", "MP4",
         [](FileAssociations& t) {
             // Writing the list that names other.desktop again stands for the user picking another
             // default after we associated.
             test::Put(t.List(), "[Default Applications]\nvideo/mp4=other.desktop;\n");
         },
         false},
        {"desktop entry gone", "MP4", [](FileAssociations&) { QFile::remove(platform::DesktopEntryFile()); },
         false},
        {"no MIME type: the keys alone", "CDA", [](FileAssociations&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rerunning SetUp rewrites the seeded list, install path and executable, undoing the
        // previous row's change, such as a removed executable or a new install folder.
        SetUp();
        ConnectFileType(c.type, 1);
        c.change(*this);
        EXPECT_EQ(IsFileTypeAssociated(c.type), c.associated);
    }
}

TEST_F(FileAssociations, TheDesktopDefaultIsOursAndThePreviousOneComesBack) {
    // Stops the test early if xdg-mime does not read the seeded list, since every later check
    // depends on it.
    ASSERT_EQ(XdgMimeDefault("video/mp4"), "other.desktop");
    ConnectFileType("MP4", 11);
    EXPECT_EQ(XdgMimeDefault("video/mp4"), "tolvanix.desktop");
    EXPECT_TRUE(IsFileTypeAssociated("MP4"));

    QProcess validate;
    // desktop-file-validate must accept the entry we wrote; its output is printed if it does not.
    validate.start("desktop-file-validate", {platform::DesktopEntryFile()});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    const QByteArray entry = test::Contents(platform::DesktopEntryFile());
    // The Exec line holds the bare path followed by %f; the path test below shows that paths
    // needing quoting get no entry at all.
    EXPECT_TRUE(entry.contains("\nExec=" + exe_.toUtf8() + " %f\n")) << entry.constData();

    // A second connect must not record our own entry as the previous default; the last line checks
    // that disconnecting restores the seeded list exactly.
    ConnectFileType("MP4", 11);  // twice: the previous default is still the other program
    DisconnectFileType("MP4");
    EXPECT_EQ(XdgMimeDefault("video/mp4"), "other.desktop");
    EXPECT_EQ(test::Contents(List()), "[Default Applications]\nvideo/mp4=other.desktop;\n");
}

TEST_F(FileAssociations, RealMediaTypesShareTheirDesktopDefault) {
    // Together: the default stays while the other one is associated.
    ConnectFileType("RM", 13);
    ConnectFileType("RMVB", 14);
    DisconnectFileType("RM");
    EXPECT_FALSE(IsFileTypeAssociated("RM"));
    EXPECT_TRUE(IsFileTypeAssociated("RMVB"));
    EXPECT_TRUE(platform::IsDesktopDefault(kRealMedia));
    DisconnectFileType("RMVB");
    EXPECT_FALSE(platform::IsDesktopDefault(kRealMedia));

    // One at a time.
    ConnectFileType("RMVB", 14);
    EXPECT_FALSE(IsFileTypeAssociated("RM"));  // its keys do not say so
    EXPECT_TRUE(IsFileTypeAssociated("RMVB"));
    // Removing a type that was never connected must not take away the default that RMVB still
    // holds.
    DisconnectFileType("RM");  // never associated: the default stays
    EXPECT_TRUE(platform::IsDesktopDefault(kRealMedia));
    DisconnectFileType("RMVB");
    EXPECT_FALSE(platform::IsDesktopDefault(kRealMedia));
    // Checked through xdg-mime as well, so the generic lookup agrees that our entry is no longer
    // the default.
    EXPECT_NE(XdgMimeDefault(kRealMedia), "tolvanix.desktop");
}

TEST_F(FileAssociations, AProgramPathADesktopEntryCannotHoldKeepsOnlyTheStoredKeys) {
    // The list as seeded; none of the paths below may change it.
    const QByteArray list = test::Contents(List());
    // Each folder holds a blank, a quote, a shell substitution, a percent sign, a backslash or a
    // newline; the stored command quotes them as they are, but no desktop entry is written and the
    // type is not reported as associated.
    for (const QString& folder : {QString("/With Blank"), QString("/q\"uote"), QString("/$(touch pwned)"),
                                  QString("/per%cent"), QString("/back\\slash"), QString("/new\nline")}) {
        SCOPED_TRACE(folder.toStdString());
        const QString exe = home_.Path() + folder + "/tolvanix";
        MakeExecutable(exe);
        SaveMySetting(kSectionMain, kValueInstallPath, home_.Path() + folder);
        ConnectFileType("MP4", 11);
        EXPECT_EQ(Stored("zqFile\\MP4\\shell\\open\\command"), "\"" + exe + "\" %L");
        EXPECT_FALSE(QFile::exists(platform::DesktopEntryFile()));
        EXPECT_EQ(test::Contents(List()), list);
        EXPECT_FALSE(IsFileTypeAssociated("MP4"));
    }
    // Relative to the working directory; shows that the $( ) in one of the paths was never run as
    // a command.
    EXPECT_FALSE(QFile::exists("pwned"));
}

// --- the dialog --------------------------------------------------------------

TEST_F(FileAssociations, TheDialogIsDisabledWithoutAnInstalledPlayer) {
    // With no installed player, all sixteen boxes and the four action buttons are disabled; only
    // Comm5 stays usable.
    for (const QString& installPath : {QString(), home_.Path() + "/Elsewhere"}) {
        SaveMySetting(kSectionMain, kValueInstallPath, installPath);
        // Dereferencing cForm loads the form, so each row sees it built afresh after the unload at
        // the end of the loop.
        CForm& form = *cForm;
        EXPECT_EQ(form.Caption(), "关联文件");
        for (int i = 1; i <= 16; ++i) {
            EXPECT_FALSE(form.Check(i).Enabled()) << i;
            EXPECT_EQ(form.Check(i).BackColor(), NotAssociatedColor()) << i;
            // Boxes count from 1 while kAssociatedTypes counts from 0, so box i shows the type at
            // i - 1 with a leading dot, e.g. box 3 shows ".MP3".
            EXPECT_EQ(form.Check(i).Caption(), QString(".") + kAssociatedTypes[i - 1]);
        }
        for (auto* button : {&form.Comm1, &form.Comm2, &form.Comm3, &form.Comm4})
            EXPECT_FALSE(button->Enabled());
        EXPECT_TRUE(form.Comm5.Enabled());
        EXPECT_TRUE(form.Comm5.Cancel());
        cForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FileAssociations, TheDialogsButtonsActOnTheirTypesAndClose) {
    // Unloads and loads the form again so its boxes are read from the current keys; returns the
    // new instance.
    const auto reopen = [] {
        cForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return &*cForm;
    };
    ConnectFileType("MP3", 3);
    CForm* form = reopen();
    for (int i = 1; i <= 16; ++i) {
        EXPECT_TRUE(form->Check(i).Enabled());
        // Only box 3, MP3 connected above, is coloured as associated, and every box starts
        // unticked whatever its state.
        EXPECT_EQ(form->Check(i).BackColor(), i == 3 ? AssociatedColor() : NotAssociatedColor()) << i;
        EXPECT_EQ(form->Check(i).Value(), platform::forms::vbUnchecked);
    }

    // No box ticked: nothing is written, and the dialog closes all the same.
    const QByteArray before = ClassesRoot();
    // Comm1 associates the ticked types and Comm2 removes them; with nothing ticked both still
    // close the dialog and the hive stays the same.
    form->Comm1.PerformClick();
    EXPECT_FALSE(cForm.IsLoaded());
    form = reopen();
    form->Comm2.PerformClick();
    EXPECT_FALSE(cForm.IsLoaded());
    EXPECT_EQ(ClassesRoot(), before);

    form = reopen();
    form->Check(11).SetValue(platform::forms::vbChecked);  // MP4
    form->Check(14).SetValue(platform::forms::vbChecked);  // RMVB
    form->Comm1.PerformClick();
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(IsFileTypeAssociated(kAssociatedTypes[i - 1]), i == 3 || i == 11 || i == 14) << i;
    // The icon index is the box number, 14 for RMVB.
    EXPECT_EQ(Stored("zqFile\\RMVB\\DefaultIcon"), "\"" + exe_ + "\",14");

    form = reopen();
    form->Check(3).SetValue(platform::forms::vbChecked);
    form->Comm2.PerformClick();
    EXPECT_FALSE(IsFileTypeAssociated("MP3"));
    EXPECT_TRUE(IsFileTypeAssociated("MP4"));

    form = reopen();
    // Comm3 associates every type and Comm4 removes every type, whatever is ticked; afterwards the
    // list is back to the seeded default for video/mp4.
    form->Comm3.PerformClick();
    for (const char* type : kAssociatedTypes) EXPECT_TRUE(IsFileTypeAssociated(type)) << type;
    form = reopen();
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(form->Check(i).BackColor(), AssociatedColor()) << i;
    form->Comm4.PerformClick();
    for (const char* type : kAssociatedTypes) EXPECT_FALSE(IsFileTypeAssociated(type)) << type;
    EXPECT_EQ(test::Contents(List()), "[Default Applications]\nvideo/mp4=other.desktop;\n");

    // Cancel changes nothing.
    const QByteArray after = ClassesRoot();
    form = reopen();
    form->Check(1).SetValue(platform::forms::vbChecked);
    // Comm5 closes the dialog without writing anything, even with a box ticked.
    form->Comm5.PerformClick();
    EXPECT_FALSE(cForm.IsLoaded());
    EXPECT_EQ(ClassesRoot(), after);
}

}  // namespace
}  // namespace tolvanix
