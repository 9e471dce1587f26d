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

// Readings of characters with several, where the mnemonic codes follow common use.
const std::map<UChar32, std::string> Overrides = {
    {0x884C, "hang"},   // 行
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.cpp\n", argv[0]);
        return 2;
    }
    UErrorCode e = U_ZERO_ERROR;
    UConverter *gbk = ucnv_open("GBK", &e);
    if (U_FAILURE(e))
        fail("GBK converter", e);
    std::unique_ptr<icu::Transliterator> hanLatin(
        icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, e));
    if (U_FAILURE(e))
        fail("Han-Latin transform", e);
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(e);
    if (U_FAILURE(e))
        fail("NFD", e);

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
            std::string syl;
            if (auto o = Overrides.find(c); o != Overrides.end()) {
                syl = o->second;
            } else {
                icu::UnicodeString s(c);
                hanLatin->transliterate(s);
                syl = plainSyllable(s, *nfd);
            }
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
