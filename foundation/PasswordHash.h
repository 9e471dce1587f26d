#pragma once
#include <QString>

// Login passwords as UserInfo keeps them: "PBKDF2$<iterations>$<salt hex>$<hash hex>",
// PBKDF2 with SHA-256 over the UTF-8 password and a random 16-byte salt.
namespace PasswordHash {

inline constexpr int DefaultIterations = 20000;

QString make(const QString &password, int iterations = DefaultIterations);
bool isHash(const QString &stored);
// False for anything that is not a well-formed hash.
bool verify(const QString &password, const QString &stored);

} // namespace PasswordHash
