#pragma once
#include <QString>

// Flags of TextToPinYin.
enum PinYinFlag {
    PinYinFullSyllables = 1,   // whole syllables instead of initials
    PinYinMarkUnknown = 2,     // "?" for a character without a reading
    PinYinKeepOthers = 4,      // keep characters other than letters and digits
};

// Upper-case pinyin initials (or syllables) of a text, character by character over
// its GBK form, cut to maxLen characters; the mnemonic codes of products and
// suppliers. Negative flags give an empty text.
QString TextToPinYin(const QString &text, int flags, int maxLen);
