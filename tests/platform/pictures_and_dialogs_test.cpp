// Pictures loaded into picture boxes and images, saved as BMP; the open and
// save dialogs answered by script.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/forms/forms.h"
#include "platform/win/win.h"
#include "widget_events.h"

using namespace tolvanix::platform;
using namespace tolvanix::platform::forms;

namespace {

// A 1 x 1 GIF whose only pixel is red (Qt reads GIF but cannot write it).
const unsigned char kRedGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// SetUp writes one red 16 x 16 image into a fresh temporary folder in several formats, adds the 1
// x 1 red GIF, a file that only begins like a JPEG, and an empty file. Each test gets its own
// folder, so tests never see each other's files.
class Pictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(Path("logo.bmp"), "BMP"));
        ASSERT_TRUE(red.save(Path("logo.png"), "PNG"));
        // Quality 100 keeps the lossy JPEG pixels close enough to red for the tolerant colour
        // checks below.
        ASSERT_TRUE(red.save(Path("logo.jpg"), "JPEG", 100));
        ASSERT_TRUE(red.save(Path("icon.ico"), "ICO"));
        ASSERT_TRUE(red.save(Path("png_named.bmp"), "PNG"));  // the content decides, not the name
        QFile gif(Path("logo.gif"));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(reinterpret_cast<const char*>(kRedGif), sizeof(kRedGif));
        gif.close();
        QFile junk(Path("broken.jpg"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // The name and opening bytes look like a JPEG, so only a real decode can reject it.
        junk.write("\xFF\xD8\xFF not really a jpeg");
        junk.close();
        QFile empty(Path("empty.png"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

// An empty format marks a row that must fail. For the rest, the format is read from the content,
// the width is the file's pixel width (1 for the GIF, 16 otherwise), and the first pixel must be
// near red.
TEST_F(Pictures, EveryFormatLoadsAndBrokenOrMissingFilesFailCleanly) {
    struct Row {
        const char* name;
        const char* format;  // empty: must fail
        int width;
    } rows[] = {
        {"logo.bmp", "bmp", 16}, {"logo.png", "png", 16}, {"logo.jpg", "jpeg", 16},
        {"icon.ico", "ico", 16}, {"logo.gif", "gif", 1},  {"png_named.bmp", "png", 16},
        {"broken.jpg", "", 0},   {"empty.png", "", 0},    {"missing.bmp", "", 0},
    };
    for (const Row& r : rows) {
        const std::optional<Picture> p = TryLoadPicture(Path(r.name));
        // Tests the first character, so an empty format string means "expect no picture".
        if (*r.format == '\0') {
            EXPECT_FALSE(p.has_value()) << r.name;
            continue;
        }
        ASSERT_TRUE(p.has_value()) << r.name;
        EXPECT_EQ(p->Format(), QString::fromLatin1(r.format)) << r.name;
        EXPECT_EQ(p->PixelWidth(), r.width) << r.name;
        EXPECT_NE(p->Handle(), 0) << r.name;
        // The colour is checked with a margin rather than exactly because the JPEG is lossy.
        const QColor c = p->Image().pixelColor(0, 0);
        EXPECT_GT(c.red(), 240) << r.name;
        EXPECT_LT(c.green(), 16) << r.name;
    }
    EXPECT_TRUE(TryLoadPicture(dir_.path()) == std::nullopt) << "a folder is not a picture";
    // LoadPicture throws where TryLoadPicture answers empty, and it gives a missing file and an
    // undecodable one different error numbers.
    try {
        LoadPicture(Path("missing.bmp"));
        ADD_FAILURE() << "no error";
    } catch (const FormsError& e) {
        EXPECT_EQ(e.Number(), kErrFileNotFound);
    }
    try {
        LoadPicture(Path("broken.jpg"));
        ADD_FAILURE() << "no error";
    } catch (const FormsError& e) {
        EXPECT_EQ(e.Number(), kErrBadPicture);
    }
}

TEST_F(Pictures, OnlyIconFilesLoadAsIcons) {
    EXPECT_TRUE(LoadIconFile(Path("icon.ico"), 16, 16).has_value());
    EXPECT_FALSE(LoadIconFile(Path("logo.bmp"), 16, 16).has_value()) << "a bitmap is a picture, not an icon";
    EXPECT_FALSE(LoadIconFile(Path("missing.ico"), 16, 16).has_value());
}

// Scale mode in pixels, no border and a black back colour make the control's coordinates match the
// grabbed pixels. The box is 40 x 30, larger than the 16 x 16 picture.
TEST_F(Pictures, PictureBoxesAndImagesShowTheirPicture) {
    Form f("pictures");
    f.SetScaleMode(ScaleMode::kPixels);
    PictureBox box{&f, "PicCopy"};
    box.Move(0, 0, 40, 30);
    box.SetBorderStyle(0);
    box.SetBackColor(RGB(0, 0, 0));
    Image image{&f, "ImagekForm"};
    image.Move(50, 0, 64, 64);
    f.Show();

    box.SetPicture(LoadPicture(Path("logo.png")));
    QImage shot = box.widget()->grab().toImage();
    // (5, 5) falls inside the 16 x 16 picture drawn at the box's top left.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(0, 0, 0)) << "outside the picture: the back colour";

    image.SetPicture(LoadPicture(Path("logo.bmp")));
    // Reads 16 because the form's scale mode is pixels.
    EXPECT_FLOAT_EQ(image.Width(), 16) << "without Stretch an image takes its picture's size";
    image.SetStretch(true);
    // Setting the picture shrank the image to 16 x 16, so it is moved back to 64 x 64 before the
    // grab. Only a stretched picture can then reach (60, 60).
    image.Move(50, 0, 64, 64);
    shot = image.widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(60, 60), QColor(255, 0, 0)) << "stretched over the whole control";

    // Drawing on the box's canvas and saving what it shows.
    QPainter(&box.Canvas()).fillRect(QRect(20, 10, 5, 5), QColor(0, 255, 0));
    // The upper-case extension is used because the reader below finds the format from the bytes,
    // not the name.
    const QString out = Path("zqPicture.BMP");
    ASSERT_TRUE(SavePictureBmp(box.Snapshot(), out));
    QImageReader reader(out);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    // The saved image has the box's size, not the picture's. (21, 11) lies in the green square
    // drawn at 20..24, 10..14, and (2, 2) is still the red picture.
    EXPECT_EQ(saved.size(), QSize(40, 30));
    EXPECT_EQ(saved.pixelColor(21, 11), QColor(0, 255, 0));
    EXPECT_EQ(saved.pixelColor(2, 2), QColor(255, 0, 0));
}

// A save with nothing to write and a save into a folder that does not exist must both fail without
// touching the existing file's bytes or leaving a .tmp file behind.
TEST_F(Pictures, AFailedSaveLeavesTheOldFileAlone) {
    const QString target = Path("logo.bmp");
    QFile before(target);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    EXPECT_FALSE(SavePictureBmp(QImage(), target)) << "an empty picture is not written";
    EXPECT_FALSE(SavePictureBmp(QImage(4, 4, QImage::Format_RGB32), Path("no/such/folder/x.bmp")));
    QFile after(target);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).filter(".tmp").size(), 0) << "no temporary left";
}

// --- common dialogs ---------------------------------------------------------

class FileDialogs : public ::testing::Test {
  protected:
    // Three .mp3 names that differ only in case, plus one .txt file, give the filters something to
    // separate.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* n : {"a.mp3", "B.MP3", "c.Mp3", "notes.txt"}) {
            QFile f(dir_.filePath(QString::fromLatin1(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }
    // The script is cleared after each test so that a script set in one test never answers a
    // dialog in another.
    void TearDown() override { SetFileDialogScript({}); }
    QTemporaryDir dir_;
};

// Lets the dialog's folder model fill (it reads the folder on a thread).
QStringList EnabledNames(QFileDialog* d) {
    auto* model = d->findChild<QFileSystemModel*>();
    if (model == nullptr) return {};
    QStringList names;
    // Waits at most 200 rounds of 20 ms of event processing, stopping once the folder shows its
    // four files. Only files that are enabled, that is, let through by the current filter, are
    // collected.
    for (int tries = 0; tries < 200; ++tries) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QModelIndex root = model->index(d->directory().absolutePath());
        names.clear();
        for (int r = 0; r < model->rowCount(root); ++r) {
            const QModelIndex i = model->index(r, 0, root);
            if (!model->isDir(i) && (model->flags(i) & Qt::ItemIsEnabled)) names << model->fileName(i);
        }
        if (model->rowCount(root) >= 4) break;
    }
    // Sorted so that the comparison does not depend on the order in which the model lists the
    // files.
    names.sort(Qt::CaseInsensitive);
    return names;
}

// filterIndex counts from 1, so 2 picks the sound filter. onInit receives the dialog's window
// handle, and the test compares it with the one ActiveFileDialog reports while the dialog is up.
TEST_F(FileDialogs, OpenDialogShowsTitleCaptionFilterFolderAndTakesSeveralFiles) {
    FileDialogRequest req;
    req.title = QStringLiteral("添加文件");
    req.filters = {{QStringLiteral("文本"), QStringLiteral("*.txt")},
                   {QStringLiteral("声音"), QStringLiteral("*.mp3;*.wav")}};
    req.filterIndex = 2;
    req.initialFolder = dir_.path();
    req.okCaption = QStringLiteral("添加(&A)");
    req.multiSelect = true;
    Hwnd hooked = 0;
    req.onInit = [&](Hwnd h) { hooked = h; };

    QStringList shown;
    QString title, ok, folder, filter;
    Hwnd activeDuring = 0;
    QPoint centreOffset;
    // The script runs while the dialog is shown. It records what the dialog displays, then types
    // two quoted names and accepts, which chooses both files at once.
    SetFileDialogScript([&](QFileDialog* d) {
        title = d->windowTitle();
        folder = d->directory().absolutePath();
        filter = d->selectedNameFilter();
        if (auto* box = d->findChild<QDialogButtonBox*>()) ok = box->button(QDialogButtonBox::Open)->text();
        activeDuring = ActiveFileDialog();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The dialog must sit centred on the primary screen, to within one pixel on each axis.
        centreOffset = d->frameGeometry().center() - screen.center();
        shown = EnabledNames(d);
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"a.mp3\" \"B.MP3\""));
        static_cast<QDialog*>(d)->accept();  // as the OK button does
    });
    const FileDialogAnswer answer = ShowOpenFileDialog(req);

    EXPECT_EQ(title, QStringLiteral("添加文件"));
    EXPECT_EQ(ok, QStringLiteral("添加(&A)"));
    EXPECT_EQ(QDir(folder), QDir(dir_.path()));
    EXPECT_TRUE(filter.startsWith(QStringLiteral("声音"))) << filter.toStdString();
    EXPECT_EQ(shown, (QStringList{"a.mp3", "B.MP3", "c.Mp3"})) << "the filter ignores case";
    EXPECT_NE(activeDuring, 0);
    EXPECT_EQ(hooked, activeDuring) << "the hook got the dialog's own window";
    EXPECT_LE(std::abs(centreOffset.x()), 1);
    EXPECT_LE(std::abs(centreOffset.y()), 1);
    EXPECT_EQ(ActiveFileDialog(), 0) << "no dialog once it has closed";

    ASSERT_TRUE(answer.ok);
    // The answer holds full paths in the order the names were typed, and the filter that was in
    // use.
    EXPECT_EQ(answer.files, (QStringList{dir_.filePath("a.mp3"), dir_.filePath("B.MP3")}));
    EXPECT_EQ(answer.filterIndex, 2);
}

// Every text of the dialog a user reads is Chinese, whatever the system's
// language: the toolkit's own labels and buttons as well as ours.
TEST_F(FileDialogs, TheDialogsSpeakChinese) {
    const auto chinese = [](const QString& text) {
        for (const QChar c : text)
            if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
        return false;
    };
    // The same check runs for the open and the save dialog. Each must show three labels and two
    // buttons, five texts in all, and every one must contain a character from the CJK ideograph
    // block tested above.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList texts;
        SetFileDialogScript([&](QFileDialog* d) {
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                if (auto* label = d->findChild<QLabel*>(QString::fromLatin1(name))) texts << label->text();
            if (auto* box = d->findChild<QDialogButtonBox*>())
                for (QAbstractButton* b : box->buttons()) texts << b->text();
            d->reject();
        });
        FileDialogRequest req;
        req.initialFolder = dir_.path();
        if (save)
            (void)ShowSaveFileDialog(req);
        else
            (void)ShowOpenFileDialog(req);
        // Asserting the count catches a label or button that the lookup could not find.
        ASSERT_EQ(texts.size(), 5) << texts.join(" | ").toStdString();
        for (const QString& t : texts) EXPECT_TRUE(chinese(t)) << t.toStdString();
    }
}

// Cancelling gives no answer. Saving with the second filter chosen and a name typed without an
// extension gives that name with the default extension added, and reports filter 2 because the
// index counts from 1.
TEST_F(FileDialogs, CancelAnswersNothingAndSaveAddsTheExtension) {
    SetFileDialogScript([](QFileDialog* d) { d->reject(); });
    FileDialogRequest req;
    req.initialFolder = dir_.path();
    EXPECT_FALSE(ShowOpenFileDialog(req).ok);

    SetFileDialogScript([](QFileDialog* d) {
        // nameFilters counts from 0, so at(1) is the list filter.
        d->selectNameFilter(d->nameFilters().at(1));
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("zqList20260101120000"));
        static_cast<QDialog*>(d)->accept();  // as the OK button does
    });
    FileDialogRequest save;
    save.title = QStringLiteral("导出列表");
    save.filters = {{QStringLiteral("全部"), QStringLiteral("*.*")},
                    {QStringLiteral("列表"), QStringLiteral("*.LST")}};
    save.initialFolder = dir_.path();
    save.defaultExt = QStringLiteral("LST");
    const FileDialogAnswer answer = ShowSaveFileDialog(save);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.files, QStringList{dir_.filePath("zqList20260101120000.LST")});
    EXPECT_EQ(answer.filterIndex, 2);
}

// The owner's timers keep running while the dialog is up.
TEST_F(FileDialogs, TimersTickWhileTheDialogIsUp) {
    Form owner("owner");
    Timer t{&owner, "TimerUpdatePlayInfo"};
    int ticks = 0;
    t.onTimer = [&] {
        if (++ticks == 3) {
            if (auto* d = qobject_cast<QFileDialog*>(WidgetOf(ActiveFileDialog()))) d->reject();
        }
    };
    t.SetInterval(1);
    FileDialogRequest req;
    req.initialFolder = dir_.path();
    EXPECT_FALSE(ShowOpenFileDialog(req).ok);
    EXPECT_GE(ticks, 3);
}

}  // namespace
