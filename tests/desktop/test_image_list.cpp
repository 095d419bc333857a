/*
 * Checks the shared image list of 228 numbered 16x16 pictures against the files it is built from
 * and against the SOURCES list that describes them. ReadSources turns SOURCES into one Source per
 * line. The tests then compare the list's pixmaps and icons with the committed PNGs, with each
 * other by content hash, and, when the Tango icon theme is installed, with the Tango files that
 * SOURCES names. A set of named indices is pinned to fixed numbers and must show fitting pictures.
 */
#include "desktop/ImageList.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>

#include <climits>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace vindera;

namespace {

// The folder with SOURCES and the PNGs the resource file is built from. Cleaned first:
// tests/data itself may not exist in a fresh clone.
QDir ImageListDir() {
    return QDir(QDir::cleanPath(
        QStringLiteral(VINDERA_TEST_DATA "/../../src/desktop/resources/imagelist")));
}

// Tango's 16-pixel folder. Its 32x32 sibling is reached by appending /../32x32/.
const char* const TangoDir = "/usr/share/icons/Tango/16x16";

// One parsed line of SOURCES: a three-digit index, a path, an optional derivation and an optional
// note.
struct Source {
    // Stays -1 only when the index field cannot be read as a number.
    int index = -1;
    QString path;       // relative to Tango's 16x16 folder
    QString derivation; // empty: a plain copy
    QString note;       // the text after '#'
};

// Problems are reported with EXPECT, so every bad line is shown and still added. If the file
// cannot be opened, the stream is at its end at once and the result is empty, which makes the
// callers' size checks fail.
std::vector<Source> ReadSources() {
    QFile file(ImageListDir().filePath(QStringLiteral("SOURCES")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
    std::vector<Source> sources;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Everything from the first '#' on is the note. For example, "007 a/b.png hue=30 # Note"
        // gives the fields 007, a/b.png and hue=30 and the note "Note".
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        const QStringList fields =
            line.left(hash < 0 ? line.size() : hash).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Blank lines and lines holding only a comment give no fields and are skipped.
        if (fields.isEmpty())
            continue;
        Source source;
        bool ok = false;
        source.index = fields.value(0).toInt(&ok);
        // The index field must be exactly three digits, like the zero-padded file names used
        // below.
        EXPECT_TRUE(ok && fields.value(0).size() == 3) << line.toStdString();
        EXPECT_TRUE(fields.size() == 2 || fields.size() == 3) << line.toStdString();
        source.path = fields.value(1);
        // value returns an empty string past the end of the list, so a line with two fields has no
        // derivation.
        source.derivation = fields.value(2);
        source.note = hash < 0 ? QString() : line.mid(hash + 1).trimmed();
        sources.push_back(source);
    }
    return sources;
}

// Hashes only the visible pixel bytes, width times 4 per row in ARGB32. Any padding at the end of
// a row is left out, so it cannot make two equal pictures hash differently.
QByteArray ContentHash(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)),
                                    image.width() * 4));
    return hash.result();
}

// Brings images to one storage format so that comparisons test pixels only.
QImage Argb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A file's picture as the image list holds it: loaded into a pixmap the same way.
QImage PictureOf(const QString& file) {
    return QPixmap(file).toImage();
}

class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(ImageListTest, EveryPictureLoadsAt16x16) {
    const TImageList& images = TVImageList();
    // The count is pinned, so adding or removing a picture shows up here first.
    ASSERT_EQ(TImageList::Count, 228);
    for (int index = 0; index < TImageList::Count; ++index) {
        SCOPED_TRACE(index);
        const QPixmap pixmap = images.Pixmap(index);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(16, 16));
        const QIcon icon = images.Icon(index);
        ASSERT_FALSE(icon.isNull());
        // Each icon must carry exactly the 16 px picture and its 32 px variant.
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
        // Not an empty square: every picture shows something.
        const QImage image = Argb(pixmap.toImage());
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        // More than 16 of the 256 pixels must be at least partly opaque.
        EXPECT_GT(opaque, 16);
    }
}

TEST_F(ImageListTest, OutsideTheRangeGivesNothing) {
    const TImageList& images = TVImageList();
    // 228 is one past the last index. INT_MIN and INT_MAX test the range check at the extremes of
    // int.
    for (int index : {-1, 228, 229, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(images.Icon(index).isNull());
        EXPECT_TRUE(images.Pixmap(index).isNull());
        EXPECT_FALSE(TImageList::Contains(index));
    }
}

TEST_F(ImageListTest, NoTwoPicturesAreAlike) {
    std::map<QByteArray, int> seen;
    for (int index = 0; index < TImageList::Count; ++index) {
        // emplace keeps the first index stored under a hash, so when added is false, it->second
        // names the earlier picture that this one repeats.
        const auto [it, added] = seen.emplace(ContentHash(TVImageList().Pixmap(index)), index);
        EXPECT_TRUE(added) << "picture " << index << " repeats picture " << it->second;
    }
}

TEST_F(ImageListTest, LoadedOnceAndShared) {
    const TImageList& first = TVImageList();
    // TVImageList must hand out the very object that Instance returns.
    EXPECT_EQ(&first, &TImageList::Instance());
    for (int index : {0, ImageIndex::Book, 227}) {
        // The same shared icon every time: a paint costs no decoding and no new pixmap.
        EXPECT_EQ(first.Icon(index).cacheKey(), TVImageList().Icon(index).cacheKey());
        EXPECT_EQ(first.Pixmap(index).cacheKey(), TVImageList().Pixmap(index).cacheKey());
    }
}

TEST_F(ImageListTest, SourcesListEveryIndexOnceInOrder) {
    const std::vector<Source> sources = ReadSources();
    // SOURCES has exactly one line per index, in order, so sources[index] is that index's line.
    ASSERT_EQ(int(sources.size()), TImageList::Count);
    std::set<std::pair<QString, QString>> pictures;
    for (int index = 0; index < TImageList::Count; ++index) {
        const Source& source = sources[index];
        SCOPED_TRACE(source.path.toStdString());
        EXPECT_EQ(source.index, index);
        EXPECT_TRUE(source.path.endsWith(QLatin1String(".png")));
        // A derivation is either absent or "hue=" followed by digits only.
        EXPECT_TRUE(
            source.derivation.isEmpty() ||
            QRegularExpression(QStringLiteral("^hue=[0-9]+$")).match(source.derivation).hasMatch());
        // The same Tango file may appear more than once only with a different derivation each
        // time.
        EXPECT_TRUE(pictures.emplace(source.path, source.derivation).second) << "named twice";
    }
}

TEST_F(ImageListTest, ResourcesAreTheCommittedFiles) {
    const QDir dir = ImageListDir();
    for (int index = 0; index < TImageList::Count; ++index) {
        SCOPED_TRACE(index);
        const QImage file =
            PictureOf(dir.filePath(QStringLiteral("%1.png").arg(index, 3, 10, QLatin1Char('0'))));
        ASSERT_FALSE(file.isNull());
        // Both sides pass through a QPixmap, so equal images mean the built-in resource matches
        // the committed file.
        EXPECT_EQ(file, TVImageList().Pixmap(index).toImage());
        const QImage large = PictureOf(
            dir.filePath(QStringLiteral("32x32/%1.png").arg(index, 3, 10, QLatin1Char('0'))));
        ASSERT_EQ(large.size(), QSize(32, 32));
        // Both sides are converted to ARGB32, so a difference in storage format cannot fail an
        // otherwise equal picture. A device pixel ratio of 1.0 asks for the true 32 px image.
        EXPECT_EQ(Argb(large),
                  Argb(TVImageList().Icon(index).pixmap(QSize(32, 32), 1.0).toImage()));
    }
}

// Each picture copied as it is equals the Tango file that SOURCES names; a colour variant
// keeps its source's outline. Needs the Tango theme, which the build itself does not.
TEST_F(ImageListTest, PicturesAreTheTangoFilesSourcesName) {
    if (!QDir(QLatin1String(TangoDir)).exists())
        GTEST_SKIP() << "tango-icon-theme is not installed";
    for (const Source& source : ReadSources()) {
        SCOPED_TRACE(source.path.toStdString());
        const QImage tango = PictureOf(QLatin1String(TangoDir) + QLatin1Char('/') + source.path);
        ASSERT_FALSE(tango.isNull());
        const QImage picture = TVImageList().Pixmap(source.index).toImage();
        // The 32 px variant comes from Tango's 32x32 folder, turned the same way.
        const QImage tango32 =
            PictureOf(QLatin1String(TangoDir) + QStringLiteral("/../32x32/") + source.path);
        ASSERT_EQ(tango32.size(), QSize(32, 32));
        const QImage picture32 = PictureOf(ImageListDir().filePath(
            QStringLiteral("32x32/%1.png").arg(source.index, 3, 10, QLatin1Char('0'))));
        // A plain copy must match its Tango file exactly at both sizes.
        if (source.derivation.isEmpty()) {
            EXPECT_EQ(picture, tango);
            EXPECT_EQ(picture32, tango32);
            continue;
        }
        // A hue variant must be transparent in exactly the same pixels as its source, yet its
        // colours must differ somewhere.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(qAlpha(picture.pixel(x, y)) > 0, qAlpha(tango.pixel(x, y)) > 0);
        EXPECT_NE(picture, tango);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                EXPECT_EQ(qAlpha(picture32.pixel(x, y)) > 0, qAlpha(tango32.pixel(x, y)) > 0);
        EXPECT_NE(picture32, tango32);
    }
}

// The named indices are distinct, and SOURCES says at each of them which meaning it carries
// and shows a fitting picture.
TEST_F(ImageListTest, FixedIndicesShowFittingPictures) {
    // name is the label expected at the start of the SOURCES note, and pathWord is a word the
    // picture's path must contain.
    struct Fixed {
        const char* name;
        int index;
        const char* pathWord;
    };
    const std::vector<Fixed> fixed = {
        {"Close", ImageIndex::Close, "stop"},
        {"NewCategory", ImageIndex::NewCategory, "folder-new"},
        {"Book", ImageIndex::Book, "address-book"},
        {"Private", ImageIndex::Private, "home"},
        {"Business", ImageIndex::Business, "office"},
        {"PhoneBook", ImageIndex::PhoneBook, "address-book"},
        {"Import", ImageIndex::Import, "folder"},
        {"Mail", ImageIndex::Mail, "mail"},
        {"Web", ImageIndex::Web, "web"},
        {"Sms", ImageIndex::Sms, "chat"},
        {"Copy", ImageIndex::Copy, "copy"},
        {"Label", ImageIndex::Label, "contact"},
    };
    const std::vector<Source> sources = ReadSources();
    ASSERT_EQ(int(sources.size()), TImageList::Count);
    std::set<int> indices;
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(TImageList::Contains(f.index));
        EXPECT_TRUE(indices.insert(f.index).second);
        const Source& source = sources[f.index];
        // The note is either just the name, or the name followed by a colon and more text.
        EXPECT_TRUE(source.note.startsWith(QLatin1String(f.name) + QLatin1Char(':')) ||
                    source.note == QLatin1String(f.name))
            << source.note.toStdString();
        EXPECT_TRUE(source.path.contains(QLatin1String(f.pathWord))) << source.path.toStdString();
        EXPECT_TRUE(source.derivation.isEmpty()) << "a fixed index shows a Tango file as it is";
    }
    // Stored books and new categories refer to these numbers: they never move.
    EXPECT_EQ((std::vector<int>{ImageIndex::Close, ImageIndex::NewCategory, ImageIndex::Book,
                                ImageIndex::Private, ImageIndex::Business, ImageIndex::PhoneBook,
                                ImageIndex::Import, ImageIndex::Mail, ImageIndex::Web,
                                ImageIndex::Sms, ImageIndex::Copy, ImageIndex::Label}),
              (std::vector<int>{3, 4, 12, 29, 58, 61, 89, 93, 136, 221, 226, 227}));
}

} // namespace
