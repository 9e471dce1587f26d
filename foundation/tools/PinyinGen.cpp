// Writes the pinyin reading table of the GBK code page as C++ source: for every
// double-byte code (lead 0x81-0xFE, trail 0x40-0xFE) the number of its syllable,
// 0 for codes without a reading. Readings come from ICU's Han-Latin transform,
// tone marks removed and ü written as v; a short list overrides the readings our
// users expect where ICU picks another one for a character of several readings.
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int LeadFirst = 0x81, LeadLast = 0xFE, TrailFirst = 0x40, TrailLast = 0xFE;
constexpr int TrailCount = TrailLast - TrailFirst + 1;   // 191

// Readings of characters with several, where the mnemonic codes follow common use:
// ICU's transform picks a rare reading for these (茄 jia, 蹒 man, 豉 shi). Found
// with --audit and by hand; a character with two common readings keeps ICU's.
const std::map<UChar32, std::string> Overrides = {
    {0x884C, "hang"},   // 行
    {0x535C, "bu"},   // 卜
    {0x6CCA, "bo"},   // 泊
    {0x64D8, "bo"},   // 擘
    {0x63BA, "chan"},   // 掺
    {0x8C49, "chi"},   // 豉
    {0x555C, "chuo"},   // 啜
    {0x5730, "di"},   // 地
    {0x4F5B, "fo"},   // 佛
    {0x812F, "fu"},   // 脯
    {0x8052, "guo"},   // 聒
    {0x8C89, "he"},   // 貉
    {0x73E9, "heng"},   // 珩
    {0x56BC, "jiao"},   // 嚼
    {0x85C9, "jie"},   // 藉
    {0x54B3, "ke"},   // 咳
    {0x5080, "kui"},   // 傀
    {0x808B, "lei"},   // 肋
    {0x6F66, "liao"},   // 潦
    {0x8E52, "pan"},   // 蹒
    {0x8E63, "pan"},   // 蹣
    {0x57D4, "pu"},   // 埔
    {0x8304, "qie"},   // 茄
    {0x7094, "que"},   // 炔
    {0x665F, "sheng"},   // 晟
    {0x62D3, "tuo"},   // 拓
    {0x8F97, "zhan"},   // 辗
    {0x8F3E, "zhan"},   // 輾
    {0x78A1, "zhou"},   // 碡
    {0x8457, "zhu"},   // 著
    {0x690E, "zhui"},   // 椎
    {0x7422, "zhuo"},   // 琢
    {0x67DE, "zuo"},   // 柞
};

void fail(const char *what, UErrorCode e)
{
    std::fprintf(stderr, "pinyin table: %s: %s\n", what, u_errorName(e));
    std::exit(1);
}

// "zhōng" -> "zhong", "lǜ" -> "lv"; empty when anything but a Latin syllable is left.
std::string plainSyllable(const icu::UnicodeString &latin, const icu::Normalizer2 &nfd)
{
    UErrorCode e = U_ZERO_ERROR;
    const icu::UnicodeString d = nfd.normalize(latin, e);
    if (U_FAILURE(e))
        fail("normalize", e);
    std::string out;
    for (int32_t i = 0; i < d.length(); ++i) {
        const UChar c = d.charAt(i);
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            if (c == 'u' && i + 1 < d.length() && d.charAt(i + 1) == 0x0308) {
                out += 'v';
                ++i;
            } else {
                out += char(c);
            }
        } else if (u_getCombiningClass(c) == 0) {
            return {};   // not transliterated, or not a single syllable
        }
    }
    return out;
}

struct Readers {
    std::unique_ptr<icu::Transliterator> hanLatin;
    const icu::Normalizer2 *nfd = nullptr;

    Readers()
    {
        UErrorCode e = U_ZERO_ERROR;
        hanLatin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, e));
        if (U_FAILURE(e))
            fail("Han-Latin transform", e);
        nfd = icu::Normalizer2::getNFDInstance(e);
        if (U_FAILURE(e))
            fail("NFD", e);
    }
    std::string icuReading(UChar32 c) const
    {
        icu::UnicodeString s(c);
        hanLatin->transliterate(s);
        return plainSyllable(s, *nfd);
    }
    std::string reading(UChar32 c) const
    {
        if (auto o = Overrides.find(c); o != Overrides.end())
            return o->second;
        return icuReading(c);
    }
};

std::string utf8(UChar32 c)
{
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

// Lists the common characters whose reading here is not their usual one.
// GB2312's first level holds the 3,755 most used characters sorted by their
// usual reading, so a character whose reading differs from both neighbours'
// is out of place. Each line is a candidate for the override list, to be
// judged by hand: a character of two common readings keeps ICU's.
int audit()
{
    const Readers readers;
    UErrorCode e = U_ZERO_ERROR;
    UConverter *gbk = ucnv_open("GBK", &e);
    if (U_FAILURE(e))
        fail("GBK converter", e);
    struct Entry {
        int code;
        UChar32 c;
        std::string reading;
    };
    std::vector<Entry> level1;
    for (int code = 0xB0A1; code <= 0xD7F9; ++code) {
        if ((code & 0xFF) < 0xA1 || (code & 0xFF) == 0xFF)
            continue;
        const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
        UChar buf[4];
        e = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(gbk, buf, 4, bytes, 2, &e);
        UChar32 c;
        int32_t i = 0;
        if (U_FAILURE(e) || n < 1)
            continue;
        U16_NEXT(buf, i, n, c);
        level1.push_back({code, c, readers.reading(c)});
    }
    ucnv_close(gbk);
    int found = 0;
    for (size_t i = 0; i < level1.size(); ++i) {
        const std::string &before = i > 0 ? level1[i - 1].reading : level1[i + 1].reading;
        const std::string &after = i + 1 < level1.size() ? level1[i + 1].reading : before;
        const Entry &x = level1[i];
        if (x.reading == before || x.reading == after)
            continue;
        // Between two syllables of the order is a place of its own: only a
        // reading outside the neighbours' range is out of place.
        if (before < after && before < x.reading && x.reading < after)
            continue;
        std::printf("%s U+%04X gb=%04X here=%s icu=%s neighbours=%s/%s\n", utf8(x.c).c_str(), unsigned(x.c),
                    unsigned(x.code), x.reading.c_str(), readers.icuReading(x.c).c_str(), before.c_str(), after.c_str());
        ++found;
    }
    std::fprintf(stderr, "%d of %zu first-level characters out of place\n", found, level1.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--audit")
        return audit();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.cpp | --audit\n", argv[0]);
        return 2;
    }
    UErrorCode e = U_ZERO_ERROR;
    UConverter *gbk = ucnv_open("GBK", &e);
    if (U_FAILURE(e))
        fail("GBK converter", e);
    const Readers readers;

    std::vector<std::string> reading((LeadLast - LeadFirst + 1) * TrailCount);
    std::set<std::string> syllables;
    for (int lead = LeadFirst; lead <= LeadLast; ++lead) {
        for (int trail = TrailFirst; trail <= TrailLast; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            UChar buf[4];
            e = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(gbk, buf, 4, bytes, 2, &e);
            if (U_FAILURE(e) || n < 1)
                continue;
            UChar32 c;
            int32_t i = 0;
            U16_NEXT(buf, i, n, c);
            if (i != n || !u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC))
                continue;
            const std::string syl = readers.reading(c);
            if (syl.empty())
                continue;
            reading[(lead - LeadFirst) * TrailCount + (trail - TrailFirst)] = syl;
            syllables.insert(syl);
        }
    }
    ucnv_close(gbk);

    std::map<std::string, int> number;
    int k = 0;
    for (const auto &s : syllables)
        number[s] = ++k;

    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Generated at build time from ICU's Han-Latin transform; do not edit.\n"
           "#include <cstdint>\n\n"
           "namespace PinyinTable {\n\n"
           "extern const int SyllableCount = "
        << syllables.size() << ";\n"
        << "extern const char *const Syllables[] = {\n    \"\",";
    k = 0;
    for (const auto &s : syllables)
        out << ((k++ % 12) == 0 ? "\n    " : " ") << '"' << s << "\",";
    out << "\n};\n\n"
           "// Index (lead - 0x81) * 191 + (trail - 0x40).\n"
           "extern const std::uint16_t Readings[] = {";
    for (size_t i = 0; i < reading.size(); ++i) {
        out << ((i % 24) == 0 ? "\n    " : " ") << (reading[i].empty() ? 0 : number[reading[i]]) << ',';
    }
    out << "\n};\n\n} // namespace PinyinTable\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "pinyin table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
