#pragma once
#include <QString>
#include <array>

// The password cipher: DES (ECB) under a key folded from a key text, stored as
// upper-case hexadecimal. Users' passwords, the database password and the shop
// accounts' passwords are all kept in this form, so it must stay bit for bit.

using DesKey = std::array<quint8, 8>;
using DesBlock = std::array<quint8, 8>;

// Enciphers the GBK bytes of text in 8-byte blocks (the last one zero-filled; an
// empty text still gives one block): 16 hex digits per block.
QString DesEncryptHex(const QString &text, const QString &keyText);
// The clear text up to its first zero byte; empty on any non-hex character.
QString DesDecryptHex(const QString &hexText, const QString &keyText);

// Byte i (1-based) of the key text's GBK bytes is added to key byte i mod 8.
DesKey DesFoldKey(const QString &keyText);
// Sets the round keys of this thread, in decryption order when decrypt.
void DesKeySchedule(const DesKey &key, bool decrypt);
// One block with the current round keys.
DesBlock DesCryptBlock(const DesBlock &block);

// The key text all passwords are enciphered with. It is a setting (CipherKeyText in
// section USER SETTING of Setting.INI) whose default is the text the program has
// always used; the data module hands the setting over once it has read it.
QString DesDefaultKeyText();
QString DesUserKeyText();
void DesSetUserKeyText(const QString &keyText); // empty: back to the default

// The shop accounts' API secrets (AppSecret, SessionKey): DesEncryptHex under the
// user key text behind a marker, so a value stored in clear by an older version
// is still told apart and read as it stands.
QString SecretMarker();   // "DES:"
bool IsEncipheredSecret(const QString &stored);
QString EncipherSecret(const QString &clearText);   // an empty text stays empty
QString DecipherSecret(const QString &stored);      // clear text; a legacy value as it stands
