// Logical fonts realised as Qt fonts at a surface's resolution: the classic
// face names, cell heights, text metrics and font enumeration.
//
// Realising: a positive height asks for the cell (ascent + descent). The
// largest pixel size whose cell fits is taken, and the rows still missing
// are added above the ascent, so the cell is exactly as asked and lines
// stack at the requested spacing. A negative height is the em size (the
// cell without internal leading). Height 0 is 12 points. Glyphs are
// aliased and fully hinted, so advances are whole pixels and add up.
//
// Enumeration: with no face, first the classic names whose fonts are
// installed, then every installed family once (case-insensitive, without
// foundry, sorted). With a face, scalable faces offer a fixed list of
// point sizes as cell heights (rounded up to whole pixels); an unknown face
// offers nothing. Scalable faces are not raster fonts; printers whose fonts
// are their own mark every face as a device font. Other printers print
// with our rasteriser at their resolution and offer the scalable faces
// only: a raster face is made for the screen.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/font_internal.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {

namespace {

enum class Kind { Sans, Serif, Mono, Symbol, Script };

struct KindInfo {
    Kind kind;
    std::array<const char*, 3> families;  // first installed wins
    BYTE pitchAndFamily;
    QFont::StyleHint hint;
};

// The installed faces that stand in for the classic ones.
constexpr KindInfo kKinds[] = {
    {Kind::Sans,
     {"Liberation Sans", "DejaVu Sans", "Nimbus Sans"},
     VARIABLE_PITCH | FF_SWISS,
     QFont::SansSerif},
    {Kind::Serif,
     {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"},
     VARIABLE_PITCH | FF_ROMAN,
     QFont::Serif},
    {Kind::Mono,
     {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"},
     FIXED_PITCH | FF_MODERN,
     QFont::TypeWriter},
    {Kind::Symbol,
     {"Standard Symbols PS", "DejaVu Sans", nullptr},
     VARIABLE_PITCH | FF_DECORATIVE,
     QFont::AnyStyle},
    // Without a script face: the serif, slanted.
    {Kind::Script, {"Z003", nullptr, nullptr}, VARIABLE_PITCH | FF_SCRIPT, QFont::Cursive},
};

struct ClassicFace {
    const char* name;
    Kind kind;
    bool offered;  // listed by EnumFonts
};

constexpr ClassicFace kClassicFaces[] = {
    {"System", Kind::Sans, true},   {"Helv", Kind::Sans, true},     {"Tms Rmn", Kind::Serif, true},
    {"Courier", Kind::Mono, true},  {"Symbol", Kind::Symbol, true}, {"Roman", Kind::Serif, true},
    {"Script", Kind::Script, true}, {"Modern", Kind::Mono, true},
};

constexpr int kEnumPointSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
constexpr int kDefaultPoints = 12;
constexpr int kStockDpi = 96;
constexpr int kMaxPixels = 16384;

// What a logical face resolves to.
struct Face {
    QString family;  // installed family handed to Qt
    bool italic = false;
    bool installed = false;
    BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    BYTE charSet = ANSI_CHARSET;
    QFont::StyleHint hint = QFont::AnyStyle;
};

QString StripFoundry(const QString& family) {
    const qsizetype bracket = family.indexOf(QLatin1String(" ["));
    return bracket < 0 ? family : family.left(bracket);
}

// Installed families by lower-case name, foundries folded together.
const std::map<QString, QString>& Installed() {
    static const std::map<QString, QString> families = [] {
        std::map<QString, QString> m;
        for (const QString& f : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(f)) {
                continue;
            }
            const QString name = StripFoundry(f);
            m.emplace(name.toLower(), name);
        }
        return m;
    }();
    return families;
}

const QString* InstalledFamily(const QString& name) {
    const auto& m = Installed();
    const auto it = m.find(name.toLower());
    return it == m.end() ? nullptr : &it->second;
}

bool IsSymbolFamily(const QString& family) {
    const auto systems = QFontDatabase::writingSystems(family);
    return systems.contains(QFontDatabase::Symbol) && !systems.contains(QFontDatabase::Latin);
}

const KindInfo& InfoOf(Kind kind) {
    for (const KindInfo& k : kKinds) {
        if (k.kind == kind) {
            return k;
        }
    }
    return kKinds[0];
}

Face KindFace(Kind kind) {
    const KindInfo& info = InfoOf(kind);
    Face face;
    face.pitchAndFamily = info.pitchAndFamily;
    face.hint = info.hint;
    face.charSet = kind == Kind::Symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
    for (const char* candidate : info.families) {
        if (candidate == nullptr) {
            break;
        }
        if (const QString* f = InstalledFamily(QString::fromLatin1(candidate))) {
            face.family = *f;
            face.installed = true;
            return face;
        }
    }
    if (kind == Kind::Script) {
        Face serif = KindFace(Kind::Serif);
        serif.italic = true;
        serif.pitchAndFamily = info.pitchAndFamily;
        serif.hint = info.hint;
        return serif;
    }
    // Nothing of the kind installed: let Qt find something by the hint.
    face.family = QString::fromLatin1(info.families[0]);
    return face;
}

const ClassicFace* FindClassic(const QString& name) {
    for (const ClassicFace& c : kClassicFaces) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

QString FaceNameOf(const LOGFONT& lf) {
    return FromAnsi(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
}

Kind KindFromPitchAndFamily(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return Kind::Serif;
        case FF_MODERN:
            return Kind::Mono;
        case FF_SCRIPT:
            return Kind::Script;
        default:
            return (pitchAndFamily & 0x0F) == FIXED_PITCH ? Kind::Mono : Kind::Sans;
    }
}

// Classic names by the table; other names as themselves when installed;
// otherwise by the pitch-and-family hint, the sans by default. A symbol
// character set asks for a face that has the symbols.
Face ResolveFace(const LOGFONT& lf) {
    const QString name = FaceNameOf(lf);
    const bool wantSymbol = lf.lfCharSet == SYMBOL_CHARSET;
    if (const ClassicFace* classic = FindClassic(name)) {
        return KindFace(wantSymbol ? Kind::Symbol : classic->kind);
    }
    if (const QString* family = name.isEmpty() ? nullptr : InstalledFamily(name)) {
        const bool symbol = IsSymbolFamily(*family);
        if (!wantSymbol || symbol) {
            Face face;
            face.family = *family;
            face.installed = true;
            face.charSet = symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
            face.pitchAndFamily = QFontDatabase::isFixedPitch(*family)
                                      ? static_cast<BYTE>(FIXED_PITCH | FF_MODERN)
                                      : static_cast<BYTE>(VARIABLE_PITCH | FF_DONTCARE);
            return face;
        }
    }
    return KindFace(wantSymbol ? Kind::Symbol : KindFromPitchAndFamily(lf.lfPitchAndFamily));
}

QFont BaseFont(const Face& face, const LOGFONT& lf) {
    QFont f(face.family);
    f.setStyleHint(face.hint, QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min(lf.lfWeight, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0 || face.italic);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

int CellAt(QFont f, int pixels) {
    f.setPixelSize(pixels);
    const QFontMetrics m(f);
    return m.ascent() + m.descent();
}

// The largest pixel size whose cell fits in cell rows (at least 1). The
// search starts at the size the cell at 100 pixels suggests, widens its
// bracket by doubling and then halves it: two probes when the guess is
// right, a few more for a huge cell. raw, f at 100 pixels, is resized for
// each probe: it has the metrics a font of that size gets, without the
// font matching every new size costs (an invalid one: Qt fonts are).
int PixelSizeForCell(const QFont& f, QRawFont& raw, int cell) {
    const auto cellAt = [&](int px) {
        if (!raw.isValid()) {
            return CellAt(f, px);
        }
        raw.setPixelSize(px);
        return qRound(raw.ascent()) + qRound(raw.descent());
    };
    const auto fits = [&](int px) { return cellAt(px) <= cell; };
    const int at100 = std::max(1, cellAt(100));
    const int guess = std::clamp(cell * 100 / at100, 1, kMaxPixels);
    int lo = 0;               // fits (0: none known)
    int hi = kMaxPixels + 1;  // does not fit
    if (fits(guess)) {
        lo = guess;
        for (int step = 1; lo < kMaxPixels; step *= 2) {
            const int next = std::min(lo + step, kMaxPixels);
            if (!fits(next)) {
                hi = next;
                break;
            }
            lo = next;
        }
    } else {
        hi = guess;
        for (int step = 1; hi > 1; step *= 2) {
            const int next = std::max(hi - step, 1);
            if (fits(next)) {
                lo = next;
                break;
            }
            hi = next;
        }
        if (lo == 0) {
            return 1;  // not even one pixel fits
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

// As Qt rounds its fixed-point metrics to whole pixels.
int RoundFixed(qreal v) {
    return (qRound(v * 64) + 32) >> 6;
}

// What drawing one character alone advances. From the raw font when it has
// the glyph: the face a Qt font draws with, at the same size and hinting,
// measured without the matching a Qt font of a new size costs. A character
// the face lacks comes from the face Qt falls back to.
class Advances {
  public:
    Advances(const QFont& font, const QRawFont& raw) : font_(font), raw_(raw) {}
    int operator()(QChar c) {
        if (raw_.isValid() && c.category() != QChar::Mark_NonSpacing) {
            quint32 glyph = 0;
            int count = 1;
            if (raw_.glyphIndexesForChars(&c, 1, &glyph, &count) && count == 1 && glyph != 0) {
                QPointF advance;
                if (raw_.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::SeparateAdvances)) {
                    return RoundFixed(advance.x());
                }
            }
        }
        if (!metrics_) {
            metrics_.emplace(font_);
        }
        return metrics_->horizontalAdvance(c);
    }

  private:
    QFont font_;
    QRawFont raw_;  // invalid: all through the Qt font
    std::optional<QFontMetrics> metrics_;
};

int AverageWidth(Advances& advance) {
    int sum = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        sum += advance(QChar(c));
    }
    return (sum + 13) / 26;
}

// The code page's printable characters, decoded once.
const QString& CodePageCharacters() {
    static const QString chars = [] {
        QString out;
        for (int b = 0x20; b <= 0xFF; ++b) {
            const QString c = FromAnsi(std::string(1, static_cast<char>(b)));
            // The delete code and the codes the code page leaves undefined
            // are not characters; a soft hyphen is drawn as nothing.
            if ((c[0] >= QChar(0x7F) && c[0] < QChar(0xA0)) || c[0] == QChar(0xAD)) {
                continue;
            }
            out += c[0];
        }
        return out;
    }();
    return chars;
}

// Measured per character, which gives what drawing each alone advances
// without laying out a string per character.
int MaxWidth(Advances& advance) {
    int widest = 0;
    for (const QChar c : CodePageCharacters()) {
        widest = std::max(widest, advance(c));
    }
    return widest;
}

// The Qt font and its metrics for a base font. cell > 0: the cell in
// pixels; cell < 0: the em size. width: the average character width asked
// for, 0 for the face's own.
//
// A scalable face unstretched is measured on the raw font the cell search
// resized: loading a Qt font of the final size would match the font again
// (the costliest part of realising one), and most fonts realised are only
// enumerated, never drawn. A synthesised bold depends on the size a Qt font
// is loaded at, so bold advances are measured on the Qt font.
RealFont RealizeBase(QFont f, int cell, int width) {
    QFont probe = f;
    probe.setPixelSize(100);
    QRawFont raw = QRawFont::fromFont(probe);
    const int px = cell < 0 ? -cell : PixelSizeForCell(f, raw, std::max(cell, 1));
    f.setPixelSize(std::max(px, 1));
    RealFont rf;
    const bool fromRaw = width <= 0 && raw.isValid() &&
                         QFontDatabase::isSmoothlyScalable(raw.familyName(), raw.styleName());
    int ascent = 0;
    int descent = 0;
    int leading = 0;
    if (fromRaw) {
        raw.setPixelSize(f.pixelSize());
        ascent = RoundFixed(raw.ascent());
        descent = RoundFixed(raw.descent());
        leading = RoundFixed(raw.leading());
        rf.fixedPitch = QFontInfo(probe).fixedPitch();
        if (f.weight() < QFont::Bold) {
            rf.raw = raw;
        }
    } else {
        if (width > 0) {
            Advances unstretched(f, QRawFont());
            const int natural = std::max(1, AverageWidth(unstretched));
            f.setStretch(std::clamp((width * 100 + natural / 2) / natural, 1, 4000));
        }
        const QFontMetrics m(f);
        ascent = m.ascent();
        descent = m.descent();
        leading = m.leading();
        rf.fixedPitch = QFontInfo(f).fixedPitch();
    }
    rf.font = f;
    rf.underlined = f;
    rf.underlined.setUnderline(true);
    const int natural = ascent + descent;
    rf.height = cell > 0 ? std::max(cell, natural) : natural;
    rf.ascent = ascent + (rf.height - natural);
    rf.emSize = f.pixelSize();
    rf.externalLeading = std::max(0, leading);
    Advances advance(f, rf.raw);
    rf.aveCharWidth = AverageWidth(advance);
    return rf;
}

// Many logical fonts come to the same Qt font (the classic names and the
// families they stand for, one face in several character sets), which is
// realised once.
RealFont Realize(const LOGFONT& lf, int cell, int width) {
    static std::map<std::tuple<QString, int, int>, RealFont> realised;
    const Face face = ResolveFace(lf);
    const QFont base = BaseFont(face, lf);
    cell = std::clamp(cell, -kMaxPixels, kMaxPixels);
    const auto key = std::make_tuple(base.key(), cell, width);
    auto it = realised.find(key);
    if (it == realised.end()) {
        if (realised.size() > 512) {
            realised.clear();
        }
        it = realised.emplace(key, RealizeBase(base, cell, width)).first;
    }
    RealFont rf = it->second;
    rf.family = static_cast<BYTE>(face.pitchAndFamily & 0xF0);
    rf.charSet = face.charSet;
    rf.logFont = lf;
    return rf;
}

RealFont CachedRealize(const LOGFONT& lf, int cell, int width) {
    static std::map<std::string, RealFont> cache;
    std::string key(reinterpret_cast<const char*>(&cell), sizeof cell);
    key.append(reinterpret_cast<const char*>(&width), sizeof width);
    const int fields[] = {lf.lfWeight,  lf.lfItalic,         lf.lfUnderline, lf.lfStrikeOut,
                          lf.lfCharSet, lf.lfPitchAndFamily, lf.lfHeight,    lf.lfWidth};
    key.append(reinterpret_cast<const char*>(fields), sizeof fields);
    key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    // The fields left out of the key change nothing that is realised; the
    // caller's own description is handed back all the same.
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 512) {
            cache.clear();
        }
        it = cache.emplace(key, Realize(lf, cell, width)).first;
    }
    RealFont rf = it->second;
    rf.logFont = lf;
    return rf;
}

int MulDivRound(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

int DefaultCell(const DcState& dc) {
    return MulDivRound(kDefaultPoints, dc.dpiY, 72);
}

TEXTMETRIC MetricsOf(const DcState& dc, const RealFont& rf) {
    TEXTMETRIC tm;
    tm.tmHeight = LengthToLogicalY(dc, rf.height);
    tm.tmAscent = LengthToLogicalY(dc, rf.ascent);
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = LengthToLogicalY(dc, std::max(0, rf.height - rf.emSize));
    tm.tmExternalLeading = LengthToLogicalY(dc, rf.externalLeading);
    tm.tmAveCharWidth = LengthToLogicalX(dc, rf.aveCharWidth);
    tm.tmMaxCharWidth = LengthToLogicalX(dc, rf.MaxCharWidth());
    tm.tmWeight = rf.logFont.lfWeight <= 0 ? FW_NORMAL : rf.logFont.lfWeight;
    tm.tmItalic = rf.font.italic() ? 1 : 0;
    tm.tmUnderlined = rf.logFont.lfUnderline != 0 ? 1 : 0;
    tm.tmStruckOut = rf.logFont.lfStrikeOut != 0 ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x80;
    tm.tmBreakChar = 0x20;
    tm.tmPitchAndFamily =
        static_cast<BYTE>((rf.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | rf.family);
    tm.tmCharSet = rf.charSet;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = dc.dpiX;
    tm.tmDigitizedAspectY = dc.dpiY;
    return tm;
}

int Clamp16(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -32768, 32767));
}

void SetFaceName(LOGFONT* lf, const QString& name) {
    const std::string ansi = ToAnsi(name);
    std::memset(lf->lfFaceName, 0, sizeof lf->lfFaceName);
    std::memcpy(lf->lfFaceName, ansi.data(), std::min<std::size_t>(ansi.size(), LF_FACESIZE - 1));
}

struct OfferedFace {
    QString name;
    BYTE charSet = ANSI_CHARSET;
    BYTE pitchAndFamily = 0;
    bool scalable = true;
};

std::vector<OfferedFace> OfferedFaces() {
    std::vector<OfferedFace> faces;
    for (const ClassicFace& c : kClassicFaces) {
        const Face face = KindFace(c.kind);
        if (c.offered && face.installed) {
            faces.push_back({QString::fromLatin1(c.name), face.charSet, face.pitchAndFamily, true});
        }
    }
    std::vector<QString> names;
    for (const auto& [lower, name] : Installed()) {
        if (FindClassic(name) == nullptr && ToAnsi(name).size() < LF_FACESIZE) {
            names.push_back(name);
        }
    }
    for (const QString& name : names) {
        LOGFONT lf;
        SetFaceName(&lf, name);
        const Face face = ResolveFace(lf);
        faces.push_back(
            {name, face.charSet, face.pitchAndFamily, QFontDatabase::isScalable(face.family)});
    }
    return faces;
}

// The face as EnumFonts knows it, or false for an unknown face.
bool FindOffered(const QString& name, OfferedFace* out) {
    for (const OfferedFace& f : OfferedFaces()) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            *out = f;
            return true;
        }
    }
    // Classic aliases that are not listed still have sizes.
    if (const ClassicFace* classic = FindClassic(name)) {
        const Face face = KindFace(classic->kind);
        *out = {QString::fromLatin1(classic->name), face.charSet, face.pitchAndFamily, true};
        return true;
    }
    return false;
}

}  // namespace

int RealFont::Width(const QString& text) const {
    // Long runs seldom repeat; the bounds keep a session's texts from
    // growing the cache without end.
    constexpr qsizetype kLongest = 64;
    constexpr qsizetype kEntries = 4096;
    if (text.size() > kLongest) {
        return QFontMetrics(font).horizontalAdvance(text);
    }
    const auto it = widths->constFind(text);
    if (it != widths->constEnd()) {
        return *it;
    }
    if (widths->size() >= kEntries) {
        widths->clear();
    }
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths->insert(text, width);
    return width;
}

int RealFont::MaxCharWidth() const {
    if (*maxCharWidth < 0) {
        Advances advance(font, raw);
        *maxCharWidth = MaxWidth(advance);
    }
    return *maxCharWidth;
}

bool StockFontLogFont(int index, LOGFONT* out) {
    LOGFONT lf;
    switch (index) {
        case ANSI_VAR_FONT:
            lf.lfHeight = 13;
            lf.lfWeight = FW_NORMAL;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            std::strcpy(lf.lfFaceName, "Helv");
            break;
        case SYSTEM_FONT:
            lf.lfHeight = 16;
            lf.lfWeight = FW_BOLD;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            std::strcpy(lf.lfFaceName, "System");
            break;
        default:
            return false;
    }
    if (out != nullptr) {
        *out = lf;
    }
    return true;
}

RealFont SelectedFont(const DcState& dc) {
    LOGFONT lf;
    bool stock = true;
    const GdiObject* o = FindGdiObject(dc.font);
    if (o != nullptr && o->kind == GdiKind::Font) {
        lf = o->font;
        stock = o->stock && StockFontLogFont(o->stockIndex, &lf);
    } else {
        StockFontLogFont(SYSTEM_FONT, &lf);
    }
    int cell = 0;
    int width = 0;
    if (stock) {
        // Sized for the device, like the device's own fonts.
        cell = MulDivRound(lf.lfHeight, dc.dpiY, kStockDpi);
        width = MulDivRound(lf.lfWidth, dc.dpiX, kStockDpi);
    } else {
        if (lf.lfHeight == 0) {
            cell = DefaultCell(dc);
        } else {
            const int device = std::max(1, LengthToDeviceY(dc, std::abs(lf.lfHeight)));
            cell = lf.lfHeight > 0 ? device : -device;
        }
        if (lf.lfWidth != 0) {
            width = std::max(1, LengthToDeviceX(dc, std::abs(lf.lfWidth)));
        }
    }
    return CachedRealize(lf, cell, width);
}

int LengthToDeviceX(const DcState& dc, int logical) {
    const POINT o = dc.windowOrg;
    return std::abs(ToDevice(dc, o.x + logical, o.y).x() - ToDevice(dc, o.x, o.y).x());
}

int LengthToDeviceY(const DcState& dc, int logical) {
    const POINT o = dc.windowOrg;
    return std::abs(ToDevice(dc, o.x, o.y + logical).y() - ToDevice(dc, o.x, o.y).y());
}

int LengthToLogicalX(const DcState& dc, int device) {
    const POINT o = dc.viewportOrg;
    return std::abs(ToLogical(dc, o.x + device, o.y).x() - ToLogical(dc, o.x, o.y).x());
}

int LengthToLogicalY(const DcState& dc, int device) {
    const POINT o = dc.viewportOrg;
    return std::abs(ToLogical(dc, o.x, o.y + device).y() - ToLogical(dc, o.x, o.y).y());
}

}  // namespace platform::detail

using namespace platform::detail;

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr || metrics == nullptr) {
        return FALSE;
    }
    *metrics = MetricsOf(*dc, SelectedFont(*dc));
    return TRUE;
}

// The face name as selected, which the program compares with its own; an
// empty name gives the family that stands in for it.
int GetTextFace(HDC hdc, int count, char* face) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    const RealFont rf = SelectedFont(*dc);
    std::string name(rf.logFont.lfFaceName, strnlen(rf.logFont.lfFaceName, LF_FACESIZE));
    if (name.empty()) {
        name = ToAnsi(rf.font.family());
    }
    if (face == nullptr) {
        return static_cast<int>(name.size()) + 1;
    }
    if (count <= 0) {
        return 0;
    }
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(count - 1));
    std::memcpy(face, name.data(), n);
    face[n] = '\0';
    return static_cast<int>(n);
}

int EnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, void* data) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || proc == nullptr) {
        return 0;
    }
    const bool deviceFonts =
        dc->kind == DcKind::Printer && dc->printer != nullptr && dc->printer->DeviceFonts();
    // Realises lf on the surface as if selected, for its metrics.
    auto metricsFor = [&](const LOGFONT& lf) {
        const int cell = std::max(1, LengthToDeviceY(*dc, std::abs(lf.lfHeight)));
        return MetricsOf(*dc, CachedRealize(lf, lf.lfHeight < 0 ? -cell : cell, 0));
    };
    auto logFontOf = [&](const OfferedFace& f, int cellPixels) {
        LOGFONT lf;
        lf.lfHeight = std::max(1, Clamp16(LengthToLogicalY(*dc, cellPixels)));
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = f.charSet;
        lf.lfPitchAndFamily = f.pitchAndFamily;
        SetFaceName(&lf, f.name);
        return lf;
    };
    auto typeOf = [&](const OfferedFace& f) {
        return (f.scalable ? 0 : RASTER_FONTTYPE) | (deviceFonts ? DEVICE_FONTTYPE : 0);
    };
    const bool scalableOnly = dc->kind == DcKind::Printer && !deviceFonts;
    int result = 0;
    if (face == nullptr) {
        for (const OfferedFace& f : OfferedFaces()) {
            if (scalableOnly && !f.scalable) {
                continue;
            }
            const LOGFONT lf = logFontOf(f, DefaultCell(*dc));
            const TEXTMETRIC tm = metricsFor(lf);
            result = proc(&lf, &tm, typeOf(f), data);
            if (result == 0) {
                break;
            }
        }
        return result;
    }
    OfferedFace f;
    if (!FindOffered(FromAnsi(face), &f) || (scalableOnly && !f.scalable)) {
        return 0;
    }
    std::vector<int> points(std::begin(kEnumPointSizes), std::end(kEnumPointSizes));
    if (!f.scalable) {
        LOGFONT probe;
        SetFaceName(&probe, f.name);
        points.clear();
        for (int p : QFontDatabase::pointSizes(ResolveFace(probe).family)) {
            points.push_back(p);
        }
    }
    for (int p : points) {
        // Rounded up, so that the program's truncating conversion back to
        // points gives the point size again on any resolution.
        const LOGFONT lf = logFontOf(f, (p * dc->dpiY + 71) / 72);
        const TEXTMETRIC tm = metricsFor(lf);
        result = proc(&lf, &tm, typeOf(f), data);
        if (result == 0) {
            break;
        }
    }
    return result;
}
