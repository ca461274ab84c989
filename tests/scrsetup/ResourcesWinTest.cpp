// What Lumisetter.exe carries: the two dialog templates in dialog units, the
// icon group, the About item's text, the version block and the manifest.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "LumiUi.h"

namespace {

// A loaded-as-data copy of the program, for its resources only.
class TResources {
public:
    // Loading as a data file and image resource maps the program's resources without running its
    // code; module_ stays null when the load fails, which each test checks through Get before
    // reading anything.
    TResources()
        : module_(LoadLibraryExW(uia::Wide(lumi::Program()).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~TResources() {
        if (module_) FreeLibrary(module_);
    }
    TResources(const TResources&) = delete;
    TResources& operator=(const TResources&) = delete;
    HMODULE Get() const { return module_; }

    // Copies the raw bytes of resource `id` of `type`; a resource that is not found gives an empty
    // vector, which ReadTemplate rejects because its first Word already runs out of bytes.
    std::vector<unsigned char> Bytes(LPCWSTR type, int id) const {
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (!found) return {};
        const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module_, found)));
        return std::vector<unsigned char>(data, data + SizeofResource(module_, found));
    }

private:
    HMODULE module_;
};

// A bounds-checked reader over an extended dialog template.
class TTemplateReader {
public:
    // Reads little-endian values in order from the start; a read past the end clears ok_ and
    // yields zero, so a caller can read a whole template and test Ok once at the end.
    explicit TTemplateReader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    bool Ok() const { return ok_; }
    unsigned Word() { return Take(2); }
    unsigned long Dword() { return Take(4); }
    // Sign-extends the 16-bit value, since template coordinates and sizes are signed: 0xFFFF reads
    // as -1.
    int Short() { return static_cast<short>(Take(2)); }
    unsigned char Byte() { return static_cast<unsigned char>(Take(1)); }
    // A text, or "#n" for an ordinal.
    std::string SzOrOrd() {
        // A first word of 0xFFFF means an ordinal in the next word, so 0xFFFF 0x0082 comes back as
        // "#130"; otherwise UTF-16 words up to a zero terminator are the text, and the loop also
        // stops if the bytes run out.
        const unsigned first = Word();
        if (first == 0xFFFF) return "#" + std::to_string(Word());
        std::wstring text;
        for (unsigned c = first; ok_ && c != 0; c = Word()) text.push_back(static_cast<wchar_t>(c));
        return uia::Cp1252(text);
    }
    // Rounds up to a multiple of four, e.g. 37 becomes 40 and 40 stays 40; there is no bounds
    // check here, so an overrun is caught by the next read.
    void AlignDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
    void Skip(std::size_t n) {
        if (at_ + n > bytes_.size()) ok_ = false;
        else at_ += n;
    }

private:
    // Assembles n bytes low byte first: 0x34 then 0x12 gives 0x1234.
    unsigned long Take(std::size_t n) {
        if (at_ + n > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        unsigned long value = 0;
        for (std::size_t i = 0; i < n; ++i) value |= static_cast<unsigned long>(bytes_[at_ + i]) << (8 * i);
        at_ += n;
        return value;
    }
    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct TItem {
    int id;
    std::string className;  // "#128" for the predefined button class and so on
    std::string text;
    int x, y, cx, cy;
    unsigned long style;
};

struct TTemplate {
    unsigned long style = 0, exStyle = 0;
    int cx = 0, cy = 0;
    std::string caption, font;
    unsigned pointSize = 0;
    std::vector<TItem> items;
};

// Walks the extended layout in order: version 1 and signature 0xFFFF, help id, extended style,
// style, item count, x, y, cx, cy, menu, class and caption, then the optional font block, then
// each item. Gives nullopt for other template kinds or when any field ran past the bytes.
std::optional<TTemplate> ReadTemplate(std::vector<unsigned char> bytes) {
    TTemplateReader r(std::move(bytes));
    TTemplate t;
    // The reads run left to right, version before signature; a wrong version skips the second
    // read.
    if (r.Word() != 1 || r.Word() != 0xFFFF) return std::nullopt;  // only extended templates
    r.Dword();                                                     // help id
    t.exStyle = r.Dword();
    t.style = r.Dword();
    const unsigned count = r.Word();
    r.Short();
    r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    r.SzOrOrd();  // menu
    r.SzOrOrd();  // class
    t.caption = r.SzOrOrd();
    // The font block is present only with DS_SETFONT: point size, weight, italic and charset, then
    // the typeface name.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Word();
        r.Word();
        r.Byte();
        r.Byte();
        t.font = r.SzOrOrd();
    }
    // Stops at the first overrun instead of filling items from zeros; each item begins on a
    // four-byte boundary.
    for (unsigned i = 0; i < count && r.Ok(); ++i) {
        r.AlignDword();
        TItem item{};
        r.Dword();  // help id
        r.Dword();  // extended style
        item.style = r.Dword();
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        // The id is a 32-bit field; going through long turns 0xFFFFFFFF into -1, which is what the
        // Want entries for the static texts expect.
        item.id = static_cast<int>(static_cast<long>(r.Dword()));
        item.className = r.SzOrOrd();
        item.text = r.SzOrOrd();
        // The word after the text counts extra creation bytes, which are skipped to reach the next
        // item.
        r.Skip(r.Word());
        t.items.push_back(item);
    }
    if (!r.Ok()) return std::nullopt;
    return t;
}

constexpr unsigned long kFrame = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

TEST(LumisetterResources, DialogTemplatesInDialogUnits) {
    TResources res;
    ASSERT_NE(res.Get(), nullptr);
    auto main = ReadTemplate(res.Bytes(RT_DIALOG, 102));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->caption, lumi::kCaption);
    EXPECT_EQ(main->style & kFrame, kFrame);
    EXPECT_TRUE(main->exStyle & WS_EX_APPWINDOW);
    EXPECT_EQ(main->font, "MS Sans Serif");
    EXPECT_EQ(main->pointSize, 8u);
    EXPECT_EQ(std::make_pair(main->cx, main->cy), std::make_pair(185, 47));
    struct Want {
        int id;
        const char* className;
        const char* text;
        int x, y, cx, cy;
        unsigned long style;  // bits that must be set
    };
    const Want mainItems[] = {
        {IDOK, "#128", "Install", 7, 7, 50, 14, BS_DEFPUSHBUTTON},
        {1001, "#128", "Remove", 67, 7, 50, 14, BS_PUSHBUTTON},
        {IDCANCEL, "#128", "Quit", 128, 7, 50, 14, BS_PUSHBUTTON},
        {1000, PROGRESS_CLASSA, "", 7, 26, 171, 14, WS_BORDER},
    };
    // Compares in template order, so the order the controls are created in is checked along with
    // their content.
    auto check = [](const std::vector<TItem>& items, const Want* want, std::size_t count) {
        ASSERT_EQ(items.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(want[i].text);
            EXPECT_EQ(items[i].id, want[i].id);
            // Class names are compared without regard to case, as the system does.
            EXPECT_EQ(_stricmp(items[i].className.c_str(), want[i].className), 0) << items[i].className;
            // A wanted text of "*" accepts any text; the About lines are checked on their own
            // afterwards.
            if (std::strcmp(want[i].text, "*") != 0) {
                EXPECT_EQ(items[i].text, want[i].text);
            }
            EXPECT_EQ((std::vector<int>{items[i].x, items[i].y, items[i].cx, items[i].cy}),
                      (std::vector<int>{want[i].x, want[i].y, want[i].cx, want[i].cy}));
            EXPECT_EQ(items[i].style & want[i].style, want[i].style);
            // BS_PUSHBUTTON is zero, so the mask check above proves nothing for these; the low
            // four bits, the button type, must then at least not be BS_DEFPUSHBUTTON.
            if (want[i].style == BS_PUSHBUTTON) {
                EXPECT_NE(items[i].style & 0x0F, unsigned{BS_DEFPUSHBUTTON});
            }
        }
    };
    check(main->items, mainItems, std::size(mainItems));

    auto about = ReadTemplate(res.Bytes(RT_DIALOG, 100));
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->style & WS_CAPTION);
    EXPECT_EQ(about->font, "MS Sans Serif");
    EXPECT_EQ(about->pointSize, 8u);
    EXPECT_EQ(std::make_pair(about->cx, about->cy), std::make_pair(217, 55));
    ASSERT_EQ(about->items.size(), 4u);
    // The icon at (7, 7) is the application icon; its size is the icon's own.
    EXPECT_EQ(about->items[0].className, "#130");
    EXPECT_EQ(about->items[0].text, "#128");
    EXPECT_EQ(about->items[0].style & SS_TYPEMASK, unsigned{SS_ICON});
    EXPECT_EQ(std::make_pair(about->items[0].x, about->items[0].y), std::make_pair(7, 7));
    const Want aboutItems[] = {
        {-1, "#130", "*", 7, 27, 148, 8, 0},
        {-1, "#130", "*", 7, 40, 134, 8, 0},
        {IDOK, "#128", "OK", 178, 7, 32, 14, BS_DEFPUSHBUTTON},
    };
    const std::vector<TItem> rest(about->items.begin() + 1, about->items.end());
    check(rest, aboutItems, std::size(aboutItems));
    EXPECT_NE(rest[0].text.find("Lumisetter"), std::string::npos);
}

TEST(LumisetterResources, IconStringVersionAndManifest) {
    TResources res;
    ASSERT_NE(res.Get(), nullptr);

    // Icon group 128: 16, 32 and 48 pixels, each in 16 and in 256 colours.
    const auto group = res.Bytes(RT_GROUP_ICON, 128);
    // The 6-byte group header holds the image count at offset 4 and each entry after it takes 14
    // bytes, so six images need exactly 6 + 84 = 90 bytes.
    ASSERT_GE(group.size(), 6u);
    const unsigned count = group[4] | (group[5] << 8);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::set<std::pair<int, int>> images;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = group.data() + 6 + 14 * i;
        // A width byte of 0 stands for 256 pixels; the height byte must equal the width, so each
        // image is square.
        const int size = e[0] == 0 ? 256 : e[0];
        EXPECT_EQ(e[1], e[0]);
        // Offset 6 of an entry is the bit count: 4 for 16 colours, 8 for 256.
        images.insert({size, e[6] | (e[7] << 8)});
    }
    EXPECT_EQ(images, (std::set<std::pair<int, int>>{{16, 4}, {16, 8}, {32, 4}, {32, 8}, {48, 4}, {48, 8}}));

    wchar_t text[256] = {};
    ASSERT_GT(LoadStringW(res.Get(), 101, text, 256), 0);
    EXPECT_EQ(uia::Cp1252(text), "&About Lumisetter...");

    const std::wstring path = uia::Wide(lumi::Program());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    const std::pair<const wchar_t*, const char*> values[] = {
        {L"CompanyName", "Quellmark Graphworks"},
        {L"FileDescription", "Quellmark Graphworks Screen Saver Installer"},
        {L"InternalName", "Lumisetter"},
        {L"ProductName", "Lumisetter Application"},
        {L"FileVersion", "1, 0, 0, 0"},
        {L"ProductVersion", "1, 0, 0, 0"},
    };
    for (const auto& [name, expected] : values) {
        SCOPED_TRACE(expected);
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_EQ(uia::Cp1252(value), expected);
    }

    const auto manifest = res.Bytes(RT_MANIFEST, 1);
    const std::string xml(manifest.begin(), manifest.end());
    EXPECT_NE(xml.find("level=\"requireAdministrator\""), std::string::npos);
}

} // namespace
