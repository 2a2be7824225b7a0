// The board's digests and secrets: a replay's id is the SHA-256 of its bytes, a player's token is
// 32 random bytes shown once, and only the SHA-256 of a token is kept (a token has the strength
// of its randomness, so a plain digest is enough).
#pragma once

#include <string>

// The SHA-256 of the bytes in 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);
// A new token from the system's random source, 64 hexadecimal digits; "" when it gives none.
std::string NewToken();
// Compares two digests in time that does not depend on where they differ.
bool SameDigest(const std::string& a, const std::string& b);
