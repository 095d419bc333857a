#pragma once

// The ciphers' CBC rule built from Crypto++, for comparing our ciphers with it.

#include "support/TestBytes.h"

#include <crypto++/modes.h>

#include <cstddef>

namespace vindera {

// The expected output of one CBC call of ours over `in`, starting at `chain`: standard CBC
// over the whole blocks, then the last in.size() mod B bytes XORed with E(chain), where chain
// is by then the last whole ciphertext block. `chain` is advanced as the cipher must advance
// it, so consecutive calls can be checked. `extra` goes to Crypto++'s key set-up (rounds,
// effective key bits).
template <class Cipher, class... Extra>
testbytes::Bytes ExpectedCbc(const testbytes::Bytes& key, testbytes::Bytes& chain,
                             const testbytes::Bytes& in, bool encrypt, Extra... extra) {
    using testbytes::Bytes;
    typename Cipher::Encryption enc(key.data(), key.size(), extra...);
    typename Cipher::Decryption dec(key.data(), key.size(), extra...);
    constexpr std::size_t B = Cipher::Encryption::BLOCKSIZE;

    const std::size_t whole = in.size() - in.size() % B;
    Bytes out(in.size());
    if (whole > 0) {
        if (encrypt) {
            CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(enc, chain.data());
            cbc.ProcessData(out.data(), in.data(), whole);
        } else {
            CryptoPP::CBC_Mode_ExternalCipher::Decryption cbc(dec, chain.data());
            cbc.ProcessData(out.data(), in.data(), whole);
        }
        const Bytes& cipherText = encrypt ? out : in;
        chain.assign(cipherText.begin() + whole - B, cipherText.begin() + whole);
    }
    Bytes pad(B);
    enc.ProcessBlock(chain.data(), pad.data());
    for (std::size_t i = whole; i < in.size(); ++i)
        out[i] = in[i] ^ pad[i - whole];
    return out;
}

} // namespace vindera
