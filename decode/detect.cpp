#include <cstddef>
#include <cstring>

#include "decode/decode.h"
#include "decode/decode_tables.h"

// Which encoding a file without a name for it is in, from a bounded part
// of it: the rules were measured on real Japanese and Latin-1 sources.

namespace morvel {

namespace {

// The first bytes that show UTF-16's NULs.
constexpr std::size_t nul_look = 64;

// What a double-byte reading of the window makes of it.
struct reading {
    std::size_t errors;
    std::size_t characters; // double-byte ones, and half-width kana
    std::size_t common;     // kana, punctuation and common kanji
    std::size_t wedged;     // wedged into an ASCII word, as key\x92s would be
};

bool is_ascii_letter(int b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// JIS X 0208's rows of symbols, full-width letters, kana, Greek, Cyrillic
// and box drawing (rows 1 to 8, which Japanese text uses), and its first
// level of kanji, as pointers row * 94 + cell.
bool is_common_pointer(int pointer) {
    const int row = pointer / 94;
    return row <= 7 || (row >= 15 && row <= 46);
}

void count_pair(reading &r, int pointer, bool valid) {
    if (!valid) {
        ++r.errors;
        return;
    }
    ++r.characters;
    if (is_common_pointer(pointer))
        ++r.common;
}

reading read_shift_jis(const unsigned char *p, std::size_t length, int before) {
    reading r = {0, 0, 0, 0};
    // Whether the byte before is an ASCII letter of its own, as a word has
    // them: not the trail byte of the character before.
    bool after_letter = is_ascii_letter(before);
    for (std::size_t i = 0; i < length;) {
        const int lead = p[i];
        if (lead < 0x80) {
            after_letter = is_ascii_letter(lead);
            ++i;
        } else if (lead >= 0xA1 && lead <= 0xDF) {
            ++r.characters; // half-width kana: rare in source
            after_letter = false;
            ++i;
        } else if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) {
            if (i + 1 == length)
                break; // cut by the window
            const int trail = p[i + 1];
            const bool in_range =
                (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
            const int pointer =
                (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
            const bool valid = in_range && pointer < 8836 && jis0208_index[pointer] != 0;
            count_pair(r, pointer, valid);
            if (valid && is_ascii_letter(trail) && after_letter)
                ++r.wedged;
            after_letter = false;
            i += valid || trail >= 0x80 ? 2 : 1;
        } else {
            ++r.errors;
            after_letter = false;
            ++i;
        }
    }
    return r;
}

reading read_euc_jp(const unsigned char *p, std::size_t length) {
    reading r = {0, 0, 0, 0};
    for (std::size_t i = 0; i < length;) {
        const int lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 == length)
            break;
        const int second = p[i + 1];
        if (lead == 0x8E && second >= 0xA1 && second <= 0xDF) {
            ++r.characters;
            i += 2;
        } else if (lead == 0x8F && second >= 0xA1 && second <= 0xFE) {
            if (i + 2 == length)
                break;
            const int third = p[i + 2];
            const bool valid = third >= 0xA1 && third <= 0xFE &&
                               jis0212_index[(second - 0xA1) * 94 + third - 0xA1] != 0;
            // JIS X 0212 is rare: never common.
            count_pair(r, 94 * 94, valid);
            i += 3;
        } else if (lead >= 0xA1 && lead <= 0xFE && second >= 0xA1 && second <= 0xFE) {
            const int pointer = (lead - 0xA1) * 94 + second - 0xA1;
            count_pair(r, pointer, jis0208_index[pointer] != 0);
            i += 2;
        } else {
            ++r.errors;
            ++i;
        }
    }
    return r;
}

// A double-byte reading holds when it has next to no errors and falls
// mostly in the common rows; gives its weight, 0 where it does not hold.
std::size_t weight_of(const reading &r) {
    if (r.common == 0 || r.errors * 8 > r.common || r.common < r.wedged * 4)
        return 0;
    const std::size_t common = r.common - r.wedged;
    return common * 4 >= r.characters * 3 ? common : 0;
}

bool has_iso_2022_jp_escape(const unsigned char *p, std::size_t length) {
    for (std::size_t i = 0; i + 2 < length; ++i)
        if (p[i] == 0x1B && ((p[i + 1] == '$' && (p[i + 2] == 'B' || p[i + 2] == '@')) ||
                             (p[i + 1] == '(' && p[i + 2] == 'J')))
            return true;
    return false;
}

// Valid UTF-8 sequences from 0x80 up, and the bytes that break it.
void count_utf_8(const unsigned char *p, std::size_t length, std::size_t &valid,
                 std::size_t &broken) {
    valid = broken = 0;
    for (std::size_t i = 0; i < length;) {
        const int lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const utf_8_lead lead_of = utf_8_lead_of(lead);
        const std::size_t need = lead_of.length;
        std::size_t k = 1;
        while (need != 0 && k < need && i + k < length) {
            const int b = p[i + k];
            if (b < (k == 1 ? lead_of.low : 0x80) || b > (k == 1 ? lead_of.high : 0xBF))
                break;
            ++k;
        }
        if (need != 0 && k < need && i + k == length)
            break; // cut by the window
        if (need != 0 && k == need)
            ++valid;
        else
            ++broken;
        i += k;
    }
}

} // namespace

text_encoding encoding_at_start(const unsigned char *bytes, std::size_t length,
                                std::size_t &mark_length) {
    mark_length = 0;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        mark_length = 3;
        return ENCODING_UTF_8;
    }
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        mark_length = 2;
        return ENCODING_UTF_16LE;
    }
    if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        mark_length = 2;
        return ENCODING_UTF_16BE;
    }
    // ASCII text in UTF-16: a NUL in every other byte, on one side.
    std::size_t pairs = 0, first_nul = 0, second_nul = 0;
    for (std::size_t i = 0; i + 1 < length && i < nul_look; i += 2, ++pairs) {
        first_nul += bytes[i] == 0;
        second_nul += bytes[i + 1] == 0;
    }
    if (pairs != 0 && first_nul == 0 && second_nul * 2 >= pairs)
        return ENCODING_UTF_16LE;
    if (pairs != 0 && second_nul == 0 && first_nul * 2 >= pairs)
        return ENCODING_UTF_16BE;
    return ENCODING_AUTO;
}

text_encoding detect_encoding(const unsigned char *window, std::size_t length, int before) {
    bool seven_bit = true;
    for (std::size_t i = 0; i < length && seven_bit; ++i)
        seven_bit = window[i] < 0x80;
    if (seven_bit)
        return has_iso_2022_jp_escape(window, length) ? ENCODING_ISO_2022_JP : ENCODING_UTF_8;
    std::size_t valid, broken;
    count_utf_8(window, length, valid, broken);
    if (broken == 0 || valid > 4 * broken)
        return ENCODING_UTF_8;
    const std::size_t euc = weight_of(read_euc_jp(window, length));
    const std::size_t sjis = weight_of(read_shift_jis(window, length, before));
    // Neither Japanese reading holds: UTF-8 with a few bad bytes, where at
    // least as many sequences are UTF-8 as break it; else windows-1252.
    if (euc == 0 && sjis == 0)
        return valid >= broken ? ENCODING_UTF_8 : ENCODING_WINDOWS_1252;
    return euc >= sjis ? ENCODING_EUC_JP : ENCODING_SHIFT_JIS;
}

} // namespace morvel
