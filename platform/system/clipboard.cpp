// The clipboard on Qt's QClipboard.
//
// While we own the clipboard, QClipboard holds an OfferedData of ours that
// lists the announced formats as MIME types and asks the owner window for
// a format's data only when some reader wants it. What the owner hands over
// stays in our entries (blocks, bitmaps, metafiles) until the clipboard is
// emptied or taken over; the encodings made from it for other programs are
// kept with the entry. Whatever is read from another program's clipboard is
// copied into fresh blocks and bitmaps that live until CloseClipboard.
#include "platform/system/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_store.h"
#include "platform/drawing/internal/png_writer.h"
#include "platform/system/internal/clipboard_internal.h"
#include "platform/system/memory.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

using namespace platform::detail;

namespace {

constexpr UINT kFirstRegistered = 0xC000;
// 0x10000 - 0xC000 leaves 0x4000, or 16384 names, so the last format is 0xFFFF and still fits in
// 16 bits.
constexpr std::size_t kMaxRegistered = 0x10000 - kFirstRegistered;
// Pictures from other programs beyond this many pixels are not decoded.
constexpr qint64 kMaxForeignPixels = qint64{1} << 25;

// The name under which Qt offers a picture as a QImage instead of as encoded bytes.
QString QtImageType() {
    return QStringLiteral("application/x-qt-image");
}
QString PngType() {
    return QStringLiteral("image/png");
}
QString SvgType() {
    return QStringLiteral("image/svg+xml");
}
QString TextType() {
    return QStringLiteral("text/plain");
}

// One announced format and its data, held as a block or as a bitmap. Neither being set means the
// format is announced but still to be rendered. The encodings are made from the data, so they must
// be cleared whenever it changes.
struct Entry {
    UINT format = 0;
    HGLOBAL global;
    HBITMAP bitmap;
    // What other programs read, per MIME type, made once.
    std::map<QString, QByteArray> encoded;
    bool HasData() const { return static_cast<bool>(global) || static_cast<bool>(bitmap); }
};

class OfferedData;

// The one state behind the clipboard functions. EmptyClipboard sets owned, and a take-over, the
// owner's destruction or a reset ends it. Between EmptyClipboard and CloseClipboard the entries
// are ahead of the desktop, which still shows the old content.
struct ClipboardState {
    // Registered names in lower case; format 0xC000 + i is names[i].
    std::deque<std::string> names;
    // Parallel to names. A deque keeps its elements in place when more are appended, so the
    // pointers ClipboardFormatMimeType gives out stay valid; a vector could move the strings.
    std::deque<std::string> mimeTypes;

    bool open = false;
    HWND opener;
    bool emptied = false;  // by the opener, since it opened
    bool owned = false;    // the desktop's clipboard holds our entries
    HWND owner;
    std::vector<Entry> entries;  // in the order announced
    QPointer<OfferedData> offered;
    QPointer<QMimeData> published;  // what we last set on the desktop's clipboard
    // Tells the destructor of a replaced OfferedData that the change is ours and not a take-over.
    bool replacing = false;         // we are setting QClipboard ourselves
    // Not zero while WM_RENDERFORMAT is being sent. It lets Store accept data although the
    // clipboard may not be open, and keeps Render from asking again inside that request.
    UINT renderingFormat = 0;
    bool renderingAll = false;

    // Dropped while a reader had the clipboard open; freed at CloseClipboard.
    std::vector<Entry> doomed;
    // Copies of another program's data for the reader, until CloseClipboard.
    std::map<UINT, HGLOBAL> readBlocks;
    HBITMAP readBitmap;

    std::map<UINT, int> renderRequests;
};

ClipboardState& C() {
    static ClipboardState c;
    return c;
}

// Null when there is no application object or one without a GUI; callers then treat the desktop's
// clipboard as absent.
QClipboard* Board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

bool IsRegistered(UINT format) {
    // The lower bound is tested first because the subtraction is unsigned and would wrap. 0xC002
    // is registered once there are three names.
    return format >= kFirstRegistered && format - kFirstRegistered < C().names.size();
}

bool IsKnown(UINT format) {
    return format == CF_TEXT || format == CF_BITMAP || format == CF_METAFILEPICT ||
           IsRegistered(format);
}

// The mapping mode, extents and recording of a picture block: four 16-bit
// fields in 8 bytes, or the whole METAFILEPICT.
bool ReadPicture(HGLOBAL block, METAFILEPICT* pict) {
    LockedBlock b(block);
    if (b.data() == nullptr) {
        return false;
    }
    // The larger layout is tried first, since a full METAFILEPICT would also pass the 8-byte test
    // and be read wrongly.
    if (b.size() >= sizeof(METAFILEPICT)) {
        std::memcpy(pict, b.data(), sizeof(METAFILEPICT));
        return true;
    }
    if (b.size() >= 8) {
        const BYTE* p = b.data();
        // Puts two bytes together low byte first: 0x34, 0x12 gives 0x1234.
        auto word = [p](int i) { return static_cast<WORD>(p[2 * i] | (p[2 * i + 1] << 8)); };
        pict->mm = SignedWord(word(0));
        pict->xExt = SignedWord(word(1));
        pict->yExt = SignedWord(word(2));
        pict->hMF = HMETAFILE(word(3));
        return true;
    }
    return false;
}

void FreeData(Entry& e) {
    if (e.global) {
        METAFILEPICT pict;
        // The metafile's handle is stored inside the block, so it must be read and deleted before
        // the block is freed.
        if (e.format == CF_METAFILEPICT && ReadPicture(e.global, &pict)) {
            DeleteMetaFile(pict.hMF);
        }
        GlobalFree(e.global);
    }
    if (e.bitmap) {
        DeleteObject(e.bitmap);
    }
    e.global = nullptr;
    e.bitmap = nullptr;
    e.encoded.clear();
}

// Frees dropped entries, or keeps them until CloseClipboard while a reader
// may still hold their data.
void Discard(std::vector<Entry>& dropped) {
    ClipboardState& c = C();
    for (Entry& e : dropped) {
        if (c.open) {
            c.doomed.push_back(std::move(e));
        } else {
            FreeData(e);
        }
    }
    dropped.clear();
}

// Ends the life of what readers were given while the clipboard was open: dropped entries and
// copies of foreign data. It frees directly rather than through Discard, so it works whatever the
// open flag says.
void FreeReaderData() {
    ClipboardState& c = C();
    for (Entry& e : c.doomed) {
        FreeData(e);
    }
    c.doomed.clear();
    for (auto& [format, block] : c.readBlocks) {
        GlobalFree(block);
    }
    c.readBlocks.clear();
    if (c.readBitmap) {
        DeleteObject(c.readBitmap);
        c.readBitmap = nullptr;
    }
}

// The pointer goes into the entries vector and is no longer good once an entry is added or the
// list is cleared, so look it up again after sending the owner a message.
Entry* FindEntry(UINT format) {
    for (Entry& e : C().entries) {
        if (e.format == format) {
            return &e;
        }
    }
    return nullptr;
}

// The types a bitmap is offered as: PNG first, then the other types Qt can write, and Qt's own
// image type last. The list is built once.
QStringList ImageTypes() {
    static const QStringList types = [] {
        QStringList out{PngType()};
        for (const QByteArray& t : QImageWriter::supportedMimeTypes()) {
            const QString type = QString::fromLatin1(t);
            if (!out.contains(type)) {
                out.append(type);
            }
        }
        out.append(QtImageType());
        return out;
    }();
    return types;
}

// Registered formats give one type and unknown formats an empty list, so callers that take first()
// must check IsRegistered before.
QStringList TypesOf(UINT format) {
    if (format == CF_BITMAP) {
        return ImageTypes();
    }
    if (format == CF_METAFILEPICT) {
        return {SvgType()};
    }
    if (format == CF_TEXT) {
        return {TextType()};
    }
    if (IsRegistered(format)) {
        return {QString::fromStdString(C().mimeTypes[format - kFirstRegistered])};
    }
    return {};
}

// The owner's data for an announced format, asked for once it is wanted.
bool Render(UINT format) {
    ClipboardState& c = C();
    const Entry* e = FindEntry(format);
    if (e == nullptr) {
        return false;
    }
    if (e->HasData()) {
        return true;
    }
    // Refuses a nested request. An owner that reads another unrendered format while it handles
    // WM_RENDERFORMAT gets nothing instead of a second message inside the first. A window that is
    // gone cannot be asked at all.
    if (c.renderingFormat != 0 || c.renderingAll || !IsWindow(c.owner)) {
        return false;
    }
    // Counted before sending, so a request the owner leaves unanswered counts too.
    ++c.renderRequests[format];
    c.renderingFormat = format;
    SendMessage(c.owner, WM_RENDERFORMAT, format, 0);
    c.renderingFormat = 0;
    // The owner answers through SetClipboardData, which may add entries and move the vector, so
    // the old pointer is not reused. An owner that stored nothing leaves the entry without data,
    // and the result is false.
    e = FindEntry(format);
    return e != nullptr && e->HasData();
}

// A monochrome bitmap becomes a one-bit image: 1 white, 0 black.
QImage ImageOf(const Entry& e) {
    QImage image;
    if (!BitmapImage(e.bitmap, &image)) {
        return {};
    }
    const GdiObject* o = FindGdiObject(e.bitmap);
    if (o != nullptr && o->mono) {
        // The threshold turns each pixel to black or white by itself; a dither pattern would spoil
        // a picture that is two-coloured already.
        return image.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    }
    return image;
}

QByteArray SvgOf(HGLOBAL block) {
    METAFILEPICT pict;
    if (!ReadPicture(block, &pict)) {
        return {};
    }
    // One user unit per logical unit of the recording, as the bitmap has
    // one pixel per device unit; the extents only when no window is set.
    int width = 0;
    int height = 0;
    if (const auto records = MetafileRecords(pict.hMF)) {
        for (const MetaRecord& r : *records) {
            // The first window extent in the recording decides. Its sign gives the direction of an
            // axis and not a size, hence abs.
            if (r.op == MetaOp::SetWindowExt && r.args.size() >= 2) {
                width = std::abs(r.args[0]);
                height = std::abs(r.args[1]);
                break;
            }
        }
    }
    if (width <= 0 || height <= 0) {
        // Takes the extents as hundredths of a millimetre, 2540 to the inch, at 96 units per inch:
        // 5080 gives 192. The product is made in 64 bits because it would overflow an int from
        // about 22.4 million on.
        width = static_cast<int>(std::int64_t{pict.xExt} * 96 / 2540);
        height = static_cast<int>(std::int64_t{pict.yExt} * 96 / 2540);
    }
    const std::string svg = MetaFileToSvg(pict.hMF, width, height);
    return QByteArray(svg.data(), static_cast<qsizetype>(svg.size()));
}

// Chooses the writer by MIME type. PNG and Qt's own image type, when asked for as bytes, both
// become PNG; for another type the first format name Qt lists for it is used. An unsupported type
// or a failed write gives an empty array.
QByteArray EncodeImage(const QImage& image, const QString& type) {
    QByteArray format = "PNG";
    if (type != PngType() && type != QtImageType()) {
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(type.toLatin1());
        if (formats.isEmpty()) {
            return {};
        }
        format = formats.first();
    }
    if (format == "PNG") {
        // Grey pictures in fewer bits and quickly; colour through Qt's writer.
        std::vector<std::uint8_t> png;
        if (!EncodePng(image, &png)) {
            return {};
        }
        return QByteArray(reinterpret_cast<const char*>(png.data()),
                          static_cast<qsizetype>(png.size()));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) ||
        !image.save(&buffer, format.constData())) {
        return {};
    }
    return bytes;
}

// Returns the entry's data as another program reads it, made at the first request and then taken
// from the cache, including an empty result. The entry should be rendered first; this function
// does not ask the owner.
QByteArray Encoded(Entry& e, const QString& type) {
    if (auto it = e.encoded.find(type); it != e.encoded.end()) {
        return it->second;
    }
    QByteArray bytes;
    if (e.format == CF_BITMAP) {
        bytes = EncodeImage(ImageOf(e), type);
    } else if (e.format == CF_METAFILEPICT) {
        bytes = SvgOf(e.global);
    } else if (LockedBlock b(e.global); b.data() != nullptr) {
        if (e.format == CF_TEXT) {
            const auto* text = reinterpret_cast<const char*>(b.data());
            // The text ends at the first NUL, or at the end of the block if there is none, so
            // spare bytes behind the terminator are not sent.
            const std::size_t n = strnlen(text, b.size());
            bytes = FromAnsi(std::string(text, n)).toUtf8();
        } else {
            // A registered format has no known inner structure, so the whole block goes out, with
            // any spare bytes at its end.
            bytes = QByteArray(reinterpret_cast<const char*>(b.data()),
                               static_cast<qsizetype>(b.size()));
        }
    }
    e.encoded[type] = bytes;
    return bytes;
}

// What QClipboard holds while we own the clipboard.
class OfferedData : public QMimeData {
  public:
    ~OfferedData() override;
    QStringList formats() const override;

  protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

  private:
    // Qt may still hold this object after ownership has ended or another offer has replaced it; it
    // then reports no formats and no data.
    bool Current() const { return C().offered.data() == this && C().owned; }
};

// Gives up ownership after another program has taken the clipboard. The state is cleared first and
// the old owner told afterwards by a posted message, so its handler does not run inside the Qt
// call that led here. A second call finds owned false and does nothing.
void TakenOver() {
    ClipboardState& c = C();
    if (!c.owned) {
        return;
    }
    const HWND old = c.owner;
    c.owned = false;
    c.owner = nullptr;
    Discard(c.entries);
    if (old && IsWindow(old)) {
        PostMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
    }
}

OfferedData::~OfferedData() {
    ClipboardState& c = C();
    // The QPointer still points here at this stage, because QObject clears it in its own
    // destructor, which runs later. A replacement of ours, or an object that is no longer the
    // current offer, is not a take-over.
    if (c.replacing || c.offered.data() != this) {
        return;
    }
    // Someone else set the desktop's clipboard: another program took it.
    c.offered = nullptr;
    if (c.open && c.emptied) {
        return;  // the opener's new contents replace it at CloseClipboard
    }
    TakenOver();
}

QStringList OfferedData::formats() const {
    QStringList out;
    if (!Current()) {
        return out;
    }
    // Lists the announced formats without rendering them, so a program that merely looks at the
    // clipboard costs the owner nothing.
    for (const Entry& e : C().entries) {
        out.append(TypesOf(e.format));
    }
    return out;
}

QVariant OfferedData::retrieveData(const QString& type, QMetaType preferred) const {
    if (!Current()) {
        return {};
    }
    UINT format = 0;
    for (const Entry& e : C().entries) {
        if (TypesOf(e.format).contains(type)) {
            format = e.format;
            break;
        }
    }
    // The first entry that offers the type wins, and this is where a foreign read turns into
    // WM_RENDERFORMAT. Zero means that no entry matched.
    if (format == 0 || !Render(format)) {
        return {};
    }
    Entry* e = FindEntry(format);
    if (e == nullptr) {
        return {};
    }
    // A reader that accepts an image gets it without a detour through PNG; one that asks for bytes
    // gets the encoding below.
    if (type == QtImageType() && preferred != QMetaType::fromType<QByteArray>()) {
        return ImageOf(*e);
    }
    return Encoded(*e, type);
}

// Sets QClipboard without taking it for another program's doing.
void SetBoard(QMimeData* data) {
    // Takes ownership of data: Qt gets it, or it is deleted when there is no clipboard. Null
    // clears the desktop's clipboard.
    ClipboardState& c = C();
    QClipboard* board = Board();
    if (board == nullptr) {
        delete data;
        return;
    }
    c.replacing = true;
    // Set before the hand-over because Current() compares against it, and Qt may ask the new
    // object for its formats from inside setMimeData. A plain QMimeData leaves it null.
    c.offered = dynamic_cast<OfferedData*>(data);
    c.published = data;
    if (data != nullptr) {
        board->setMimeData(data, QClipboard::Clipboard);
    } else {
        board->clear(QClipboard::Clipboard);
    }
    c.replacing = false;
}

// A program that clears the clipboard without owning it, and one that
// takes it after that, may leave our data in place without a word; the
// desktop's clipboard itself says whose it is.
void NoticeTakeOver() {
    ClipboardState& c = C();
    // No check is made during our own writes and render requests. After EmptyClipboard the desktop
    // rightly still holds the earlier content until CloseClipboard, so a difference would prove
    // nothing then.
    if (!c.owned || c.replacing || c.renderingAll || c.renderingFormat != 0 ||
        (c.open && c.emptied) || c.offered.isNull()) {
        return;
    }
    QClipboard* board = Board();
    if (board != nullptr && board->mimeData(QClipboard::Clipboard) != c.offered.data()) {
        c.offered = nullptr;
        TakenOver();
    }
}

void Publish() {
    SetBoard(new OfferedData);
}

// The common end of the SetClipboardData overloads. Data is accepted while the opener fills a
// clipboard it has emptied, or while the owner answers a render message. Two null handles announce
// the format for delayed rendering. On TRUE the entry owns the handle and frees it later; on FALSE
// it stays with the caller.
BOOL Store(UINT format, HGLOBAL global, HBITMAP bitmap) {
    ClipboardState& c = C();
    const bool allowed =
        c.owned && ((c.open && c.emptied) || c.renderingAll || c.renderingFormat != 0);
    if (!IsKnown(format) || !allowed) {
        return FALSE;
    }
    Entry* e = FindEntry(format);
    if (e == nullptr) {
        c.entries.push_back(Entry{format, {}, {}, {}});
        // Storing the same handle again must stop here, or Discard would free the very data being
        // stored.
        e = &c.entries.back();
    } else if (e->global == global && e->bitmap == bitmap) {
        return TRUE;
    } else if (e->HasData()) {
        // Data that is replaced goes through Discard, because a reader may still hold the old
        // handle while the clipboard is open.
        std::vector<Entry> old;
        old.push_back(std::move(*e));
        *e = Entry{format, {}, {}, {}};
        Discard(old);
    }
    e->global = global;
    e->bitmap = bitmap;
    e->encoded.clear();
    return TRUE;
}

const QMimeData* BoardData() {
    QClipboard* board = Board();
    return board != nullptr ? board->mimeData(QClipboard::Clipboard) : nullptr;
}

// The image types another program offers that we can read, PNG first.
QStringList ForeignImageTypes(const QMimeData* data) {
    static const QStringList readable = [] {
        QStringList out;
        for (const QByteArray& t : QImageReader::supportedMimeTypes()) {
            out.append(QString::fromLatin1(t));
        }
        return out;
    }();
    QStringList out;
    const QStringList offered = data->formats();
    if (offered.contains(PngType())) {
        out.append(PngType());
    }
    for (const QString& t : offered) {
        if (t != PngType() && t != QtImageType() && readable.contains(t) && !out.contains(t)) {
            out.append(t);
        }
    }
    return out;
}

// Another program's picture: the bytes of the first type whose header
// tells a size.
struct ForeignPicture {
    QByteArray bytes;
    QSize size;
};

// Fetches the bytes but reads the size from the header without decoding, so callers can refuse a
// huge picture early. A type that is empty or whose header gives no size is passed over for the
// next one.
bool FindForeignPicture(ForeignPicture* out) {
    const QMimeData* data = BoardData();
    if (data == nullptr) {
        return false;
    }
    for (const QString& type : ForeignImageTypes(data)) {
        QByteArray bytes = data->data(type);
        if (bytes.isEmpty()) {
            continue;
        }
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly)) {
            continue;
        }
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid() && size.width() > 0 && size.height() > 0) {
            out->bytes = std::move(bytes);
            out->size = size;
            return true;
        }
    }
    return false;
}

}  // namespace

UINT RegisterClipboardFormat(const char* name) {
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    ClipboardState& c = C();
    std::string key(name);
    std::string mime = "application/x-";
    // Builds the lower-case key and the MIME type in one pass; characters outside the listed set
    // become '-' in the type alone. "My Format 1" has the key "my format 1" and the type
    // "application/x-my-format-1".
    for (char& ch : key) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
        const bool token = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                           ch == '+' || ch == '_' || ch == '-';
        mime += token ? ch : '-';
    }
    // Names are compared without regard to ASCII case, and a known name gets its old number back.
    // This comes before the limit check, so known names still resolve when the table is full.
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        if (c.names[i] == key) {
            return kFirstRegistered + static_cast<UINT>(i);
        }
    }
    if (c.names.size() >= kMaxRegistered) {
        return 0;
    }
    c.names.push_back(std::move(key));
    c.mimeTypes.push_back(std::move(mime));
    return kFirstRegistered + static_cast<UINT>(c.names.size() - 1);
}

const char* ClipboardFormatMimeType(UINT format) {
    return IsRegistered(format) ? C().mimeTypes[format - kFirstRegistered].c_str() : "";
}

BOOL OpenClipboard(HWND owner) {
    NoticeTakeOver();
    ClipboardState& c = C();
    // A second open fails until CloseClipboard, even from the same window. A null owner is
    // accepted, but a handle that is no window is not.
    if (c.open || (owner && !IsWindow(owner))) {
        return FALSE;
    }
    c.open = true;
    c.opener = owner;
    c.emptied = false;
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& c = C();
    if (!c.open) {
        return FALSE;
    }
    // Worked out before the flags are reset. The desktop sees the new content here in one step and
    // not format by format; closing after mere reading leaves it unchanged.
    const bool publish = c.emptied && c.owned;
    c.open = false;
    c.emptied = false;
    c.opener = nullptr;
    FreeReaderData();
    if (publish) {
        Publish();
    }
    return TRUE;
}

// Makes the opener the owner and drops the old entries. The desktop's clipboard keeps its content
// until CloseClipboard publishes. After an open with a null window there is nobody to ask for
// delayed data, so it must be supplied at once.
BOOL EmptyClipboard() {
    ClipboardState& c = C();
    if (!c.open) {
        return FALSE;
    }
    const HWND previous = c.owned ? c.owner : HWND();
    Discard(c.entries);
    c.owned = true;
    c.owner = c.opener;
    c.emptied = true;
    if (previous && IsWindow(previous)) {
        PostMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
    }
    return TRUE;
}

HWND GetClipboardOwner() {
    NoticeTakeOver();
    const ClipboardState& c = C();
    return c.owned ? c.owner : HWND();
}

BOOL SetClipboardData(UINT format, HGLOBAL data) {
    if (format == CF_BITMAP || !data) {
        // A null block announces the format for delayed rendering. Bitmaps are refused here and go
        // through the HBITMAP overload.
        return !data && format != CF_BITMAP ? Store(format, nullptr, nullptr) : FALSE;
    }
    LockedBlock block(data);
    // Eight bytes is the smallest picture that ReadPicture understands.
    if (block.data() == nullptr || (format == CF_METAFILEPICT && block.size() < 8)) {
        return FALSE;
    }
    return Store(format, data, nullptr);
}

BOOL SetClipboardData(UINT format, HBITMAP data) {
    if (format != CF_BITMAP || (data && !BitmapImage(data, nullptr))) {
        return FALSE;
    }
    return Store(format, nullptr, data);
}

BOOL SetClipboardData(UINT format, std::nullptr_t) {
    return Store(format, nullptr, nullptr);
}

// Works without opening the clipboard. For our own content an announced format counts as
// available, and the owner is not asked to render it.
BOOL IsClipboardFormatAvailable(UINT format) {
    NoticeTakeOver();
    if (C().owned) {
        return FindEntry(format) != nullptr ? TRUE : FALSE;
    }
    const QMimeData* data = BoardData();
    if (data == nullptr) {
        return FALSE;
    }
    if (format == CF_BITMAP) {
        return ForeignImageTypes(data).isEmpty() ? FALSE : TRUE;
    }
    if (format == CF_TEXT) {
        return data->hasText() ? TRUE : FALSE;
    }
    if (IsRegistered(format)) {
        return data->hasFormat(TypesOf(format).first()) ? TRUE : FALSE;
    }
    // A picture from another program is only ever read as a bitmap.
    return FALSE;
}

HGLOBAL GetClipboardData(UINT format) {
    ClipboardState& c = C();
    NoticeTakeOver();
    if (!c.open || format == CF_BITMAP) {
        return nullptr;
    }
    if (c.owned) {
        if (!Render(format)) {
            return nullptr;
        }
        // The handle still belongs to the entry; the reader must not free it or use it after
        // CloseClipboard.
        const Entry* e = FindEntry(format);
        return e != nullptr ? e->global : HGLOBAL();
    }
    // Repeated reads return the same block, so a format is copied once while the clipboard is
    // open.
    if (auto it = c.readBlocks.find(format); it != c.readBlocks.end()) {
        return it->second;
    }
    const QMimeData* data = BoardData();
    if (data == nullptr) {
        return nullptr;
    }
    QByteArray bytes;
    if (format == CF_TEXT && data->hasText()) {
        bytes = QByteArray::fromStdString(ToAnsi(data->text()));
        // Readers of CF_TEXT expect a terminator: "abc" becomes four bytes, and an empty text
        // still yields a block of one byte.
        bytes.append('\0');
    } else if (IsRegistered(format) && data->hasFormat(TypesOf(format).first())) {
        bytes = data->data(TypesOf(format).first());
    }
    // The size is checked as a 64-bit number before it is narrowed to DWORD for GlobalAlloc.
    if (bytes.isEmpty() || static_cast<std::uint64_t>(bytes.size()) > kGlobalMemoryBudget) {
        return nullptr;
    }
    const HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(bytes.size()));
    if (!block) {
        return nullptr;
    }
    {
        LockedBlock b(block);
        std::memcpy(b.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    c.readBlocks[format] = block;
    return block;
}

HBITMAP GetClipboardBitmap() {
    NoticeTakeOver();
    ClipboardState& c = C();
    if (!c.open) {
        return nullptr;
    }
    if (c.owned) {
        if (!Render(CF_BITMAP)) {
            return nullptr;
        }
        const Entry* e = FindEntry(CF_BITMAP);
        return e != nullptr ? e->bitmap : HBITMAP();
    }
    if (c.readBitmap) {
        return c.readBitmap;
    }
    ForeignPicture picture;
    // The limit is tested on the header's size, before any pixels are decoded, and in 64 bits so
    // the product cannot overflow. 8192 by 4096 is exactly 2^25 and passes; one row more is
    // refused.
    if (!FindForeignPicture(&picture) ||
        qint64{picture.size.width()} * picture.size.height() > kMaxForeignPixels) {
        return nullptr;
    }
    QBuffer buffer(&picture.bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    // The decoded picture must have the size that passed the limit and that GetClipboardBitmapSize
    // reports.
    if (image.isNull() || image.size() != picture.size) {
        return nullptr;
    }
    QImage flat;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        if (flat.isNull()) {
            return nullptr;
        }
        // The target has no alpha channel, so transparent parts are laid over white.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    } else {
        flat = image.convertToFormat(QImage::Format_RGB32);
    }
    const HBITMAP bitmap = CreateBitmap(flat.width(), flat.height(), 1, 32, nullptr);
    GdiObject* o = FindGdiObject(bitmap);
    if (o == nullptr || flat.isNull()) {
        DeleteObject(bitmap);
        return nullptr;
    }
    // The bitmap was created without pixels; the converted picture is now put into its object. It
    // is kept in readBitmap for repeated reads and deleted at CloseClipboard.
    o->image = std::move(flat);
    c.readBitmap = bitmap;
    return bitmap;
}

BOOL GetClipboardBitmapSize(SIZE* size) {
    if (size == nullptr) {
        return FALSE;
    }
    NoticeTakeOver();
    if (C().owned) {
        // For our own clipboard the size is known after rendering, so this may send
        // WM_RENDERFORMAT. Foreign pictures are measured from their header below.
        const Entry* e = Render(CF_BITMAP) ? FindEntry(CF_BITMAP) : nullptr;
        QImage image;
        if (e == nullptr || !BitmapImage(e->bitmap, &image)) {
            return FALSE;
        }
        *size = SIZE{image.width(), image.height()};
        return TRUE;
    }
    ForeignPicture picture;
    if (!FindForeignPicture(&picture)) {
        return FALSE;
    }
    *size = SIZE{picture.size.width(), picture.size.height()};
    return TRUE;
}

namespace platform::detail {

void ClipboardOwnerDestroying(HWND hwnd) {
    ClipboardState& c = C();
    NoticeTakeOver();
    if (!hwnd || !c.owned || c.owner != hwnd) {
        return;
    }
    // This is the last moment the window can answer. The flag lets Store accept the data without
    // an open clipboard and blocks single render requests meanwhile.
    c.renderingAll = true;
    SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
    c.renderingAll = false;
    if (c.open && c.opener == hwnd) {
        CloseClipboard();  // the window is going; nobody else will
    }
    // The handler may have changed the ownership, so the test is made again before the content is
    // replaced.
    if (!c.owned || c.owner != hwnd) {
        return;
    }
    // What was rendered stays on the desktop's clipboard as plain data, so
    // readers (and the hand-over to a clipboard manager at exit) no longer
    // need the window.
    auto* plain = new QMimeData;
    bool any = false;
    for (Entry& e : c.entries) {
        if (!e.HasData()) {
            continue;
        }
        // Plain data has to be encoded now and not on demand, so a bitmap is written as PNG alone
        // instead of in each type Qt can write.
        const QStringList types =
            e.format == CF_BITMAP ? QStringList{PngType()} : TypesOf(e.format);
        for (const QString& type : types) {
            const QByteArray bytes = Encoded(e, type);
            if (!bytes.isEmpty()) {
                plain->setData(type, bytes);
                any = true;
            }
        }
        if (const QImage image = ImageOf(e); e.format == CF_BITMAP && !image.isNull()) {
            // Lets the desktop convert it to its other image types.
            plain->setImageData(image);
        }
    }
    // The encodings have been copied into plain by now, so the entries can go. Ownership ends
    // before the board is set, because the new content needs no owner.
    c.owned = false;
    c.owner = nullptr;
    Discard(c.entries);
    if (any) {
        SetBoard(plain);
    } else {
        // Nothing was rendered, so the desktop is cleared rather than left with an offer nobody
        // can fulfil.
        delete plain;
        SetBoard(nullptr);
    }
}

void ResetClipboardState() {
    ClipboardState& c = C();
    // Closed first, so that Discard below frees the entries at once instead of setting them aside.
    // Registered names are kept, and their format numbers stay valid.
    c.open = false;
    c.emptied = false;
    c.opener = nullptr;
    FreeReaderData();
    Discard(c.entries);
    c.owned = false;
    c.owner = nullptr;
    c.renderingFormat = 0;
    c.renderingAll = false;
    c.renderRequests.clear();
    // Another program's clipboard is not ours to clear; an in-process one
    // (the offscreen platform) is only ours.
    QClipboard* board = Board();
    const bool inProcess = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (board != nullptr &&
        (inProcess ||
         (!c.published.isNull() && board->mimeData(QClipboard::Clipboard) == c.published.data()))) {
        SetBoard(nullptr);
    }
    // An OfferedData that Qt deletes later no longer matches and so leaves the fresh state alone.
    c.offered = nullptr;
    c.published = nullptr;
}

int ClipboardRenderRequests(UINT format) {
    const auto& requests = C().renderRequests;
    const auto it = requests.find(format);
    return it == requests.end() ? 0 : it->second;
}

}  // namespace platform::detail
