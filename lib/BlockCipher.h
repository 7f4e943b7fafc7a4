// Block ciphers (DES in ECB mode with the system's padding) and the password scrambler that stores
// passwords as the hexadecimal text of their DES encryption.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace qs::lib {

class TBlockCipher {
public:
    virtual ~TBlockCipher() = default;

    // (plainLength div BlockSize + 1) * BlockSize: there is always at least one byte of padding.
    int CipherTextLength(int plainLength) const;

    // The same cipher over streams, in chunks of 512 blocks. The last plaintext block carries the padding
    // count in its final byte only.
    void EncryptStream(std::istream& source, std::ostream& dest);
    void DecryptStream(std::istream& source, std::ostream& dest);

    virtual void EncryptBlock(std::uint8_t* block) = 0;  // BlockSize bytes, in place
    virtual void DecryptBlock(std::uint8_t* block) = 0;
    virtual int KeySize() const = 0;
    int GetKeySize() const { return KeySize(); }
    virtual int BlockSize() const = 0;

protected:
    TBlockCipher() = default;
    // Raises "Key must be at least %d bytes long." when the key is shorter than KeySize.
    void CheckKey(std::string_view key) const;
};

class T64BitBlockCipher : public TBlockCipher {
public:
    int BlockSize() const override { return 8; }

    // A block as two 32-bit words taken from its 8 bytes in memory order (little-endian words); the result
    // is the 64-bit value whose little-endian bytes are the output block.
    virtual std::int64_t EncryptBlock64(std::uint32_t left, std::uint32_t right) = 0;
    virtual std::int64_t DecryptBlock64(std::uint32_t left, std::uint32_t right) = 0;

    // ECB over whole blocks; the last block holds the remaining 0 to 7 bytes followed by p bytes of value p,
    // p = 8 - length mod 8.
    std::string EncryptString(std::string_view s);
    // Raises "Ciphertext is not a multiple of %d bytes." for an empty text or one of a wrong length, and
    // the same error when the padding count read from the last block is not 1 to 8 (wrong key, damage).
    std::string DecryptString(std::string_view s);
};

// Single DES (FIPS 46-3), the standard byte order for blocks and key.
class TDESCipher : public T64BitBlockCipher {
public:
    // Builds the round keys from the first 8 bytes of key; raises for a key shorter than 8 bytes.
    explicit TDESCipher(std::string_view key);
    ~TDESCipher() override;
    TDESCipher(const TDESCipher&) = delete;
    TDESCipher& operator=(const TDESCipher&) = delete;

    void EncryptBlock(std::uint8_t* block) override;
    void DecryptBlock(std::uint8_t* block) override;
    int KeySize() const override { return 8; }
    std::int64_t EncryptBlock64(std::uint32_t left, std::uint32_t right) override;
    std::int64_t DecryptBlock64(std::uint32_t left, std::uint32_t right) override;

private:
    struct Schedule;
    std::unique_ptr<Schedule> m_subKeys;
};

// The scrambler key: 8 bytes. It is a setting of the program (start-up feeds it from the configuration);
// until one is set the built-in value serves, so passwords stored with it stay readable.
using ScramblerKey = std::array<std::uint8_t, 8>;
ScramblerKey GetScramblerKey();
// Sets the key for the current App object (no App: nothing is kept). Empty text restores the built-in
// key. Raises for a text that is not 16 hexadecimal digits.
void SetScramblerKey(std::string_view hex16);
// Start-up: takes the key from the setting "PasswordKey" of "system.cfg" (16 hexadecimal digits; absent or
// empty: the built-in key).
void LoadScramblerKeyFromConfig();

// DES of s under the scrambler key, as two upper-case hexadecimal digits per byte: (n div 8 + 1) * 16
// digits for a password of n bytes.
std::string DesEncryptHex(std::string_view s);
// The inverse; raises the cipher's errors for a text that is not a valid scrambled value.
std::string DesDecryptHex(std::string_view hex);

}  // namespace qs::lib
