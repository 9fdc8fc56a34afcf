/*
 * Tests the minisign key parser, the signature parser and verify_minisign with keys and signatures
 * produced by the installed minisign tool. The fixture makes two key pairs once per suite in a
 * temporary folder. package writes a file there, and verdict opens a file, checks it against the
 * trusted key and returns the error text. A parameterized table crosses signing modes with changes
 * to the package, signature, key or trusted comment. Further tests cover the key forms, malformed
 * inputs and a signature relabelled with the trusted key id.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "updater/minisign.hpp"
#include "updater_test_support.hpp"

namespace velmora::updater {
namespace {

using namespace velmora::updater::testing;
using ::testing::HasSubstr;

// Keys and packages come from the minisign tool itself, made once for the suite; no secret
// key is kept anywhere.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir();
    trusted_ = make_key(folder_->path(), "trusted");
    stranger_ = make_key(folder_->path(), "stranger");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // Overwrites any existing file of that name, so tests sharing the folder must use distinct
  // names.
  static fs::path package(const std::string& name, const std::string& bytes) {
    fs::path path = folder_->path() / name;
    write_file(path, bytes);
    return path;
  }

  // Verifies `file` with the trusted key; the empty text means it passed.
  static std::string verdict(const std::string& signature_text, const fs::path& file) {
    // verify_minisign reads from a descriptor, so the file is opened here. O_CLOEXEC keeps it out
    // of processes spawned while it is open.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string());
    std::string outcome = error_text([&] {
      verify_minisign(parse_minisign_public_key(trusted_.file_base64),
                      parse_minisign_signature(signature_text), fd);
    });
    ::close(fd);
    return outcome;
  }

  static inline TempDir* folder_ = nullptr;
  static inline TestKey trusted_;
  static inline TestKey stranger_;
};

TEST_F(Minisign, ToolSignsPrehashedByDefaultAndLegacyOnRequest) {
  fs::path file = package("form.bin", package_bytes(1000));
  // The tool's default and its -H option both produce prehashed signatures; only -l produces the
  // legacy form.
  EXPECT_TRUE(parse_minisign_signature(sign(trusted_, file, SignMode::Default)).prehashed);
  EXPECT_TRUE(parse_minisign_signature(sign(trusted_, file, SignMode::Prehashed)).prehashed);
  EXPECT_FALSE(parse_minisign_signature(sign(trusted_, file, SignMode::Legacy)).prehashed);
}

TEST_F(Minisign, PublicKeyReadsFromItsLineOrTheBase64OfItsFile) {
  ASSERT_EQ(trusted_.line.size(), 56u);
  ASSERT_EQ(trusted_.file_base64.size(), 152u);
  // Three forms must give the same key and key id: the bare line, the base64 of the whole file,
  // and the raw file text.
  MinisignPublicKey from_line = parse_minisign_public_key(trusted_.line);
  MinisignPublicKey from_file = parse_minisign_public_key(trusted_.file_base64);
  MinisignPublicKey from_text = parse_minisign_public_key(read_file(trusted_.public_file));
  EXPECT_EQ(from_line.key, from_file.key);
  EXPECT_EQ(from_line.key_id, from_file.key_id);
  EXPECT_EQ(from_line.key, from_text.key);
  EXPECT_NE(from_line.key, parse_minisign_public_key(stranger_.line).key);
}

TEST_F(Minisign, RefusesMissingOrMalformedKeys) {
  // Empty and blank text both count as no key configured, which has its own message separate from
  // malformed keys.
  for (const char* text : {"", "   "}) {
    EXPECT_THAT(error_text([&] { parse_minisign_public_key(text); }), HasSubstr("未配置更新公钥"));
  }
  // The first 40 characters of a valid line are well-formed base64 but too short to hold a key.
  const std::string truncated = trusted_.line.substr(0, 40);
  for (const std::string& text :
       {truncated, std::string("not base64 at all"), base64("untrusted comment: x\nabc\n")}) {
    EXPECT_THROW(parse_minisign_public_key(text), CommandError) << text;
  }
}

enum class Tamper { None, FlipPackageByte, SignatureOfOtherFile, OtherKey, EditTrustedComment };

struct VerifyCase {
  const char* name;
  SignMode mode;
  Tamper tamper;
  bool base64_form;     // the feed's form: base64 of the .minisig text
  const char* verdict;  // part of the error, "" when the package must pass
};

void PrintTo(const VerifyCase& row, std::ostream* out) { *out << row.name; }

class MinisignVerify : public Minisign, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(MinisignVerify, AcceptsOnlyTheSignedBytesUnderTheTrustedKey) {
  const VerifyCase& row = GetParam();
  const std::string bytes = package_bytes(200 * 1024 + 7);
  fs::path file = package(std::string(row.name) + ".bin", bytes);
  std::string signature;
  switch (row.tamper) {
    case Tamper::None:
    case Tamper::FlipPackageByte:
      signature = sign(trusted_, file, row.mode);
      break;
    case Tamper::SignatureOfOtherFile:
      // The other file differs only by one trailing byte, so its signature is genuine for the key
      // but not for these bytes.
      signature = sign(trusted_, package(std::string(row.name) + ".other", bytes + "x"), row.mode);
      break;
    case Tamper::OtherKey:
      signature = sign(stranger_, file, row.mode);
      break;
    case Tamper::EditTrustedComment: {
      // The comment is set at signing time. Replacing it with text of the same length changes only
      // its content, and the check covering the comment must catch it.
      signature = sign(trusted_, file, row.mode, "version 1.18.0");
      signature.replace(signature.find("1.18.0"), 6, "9.99.0");
      break;
    }
  }
  // The flip happens after signing, so the signature still describes the original bytes.
  if (row.tamper == Tamper::FlipPackageByte) {
    std::string flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x01;
    write_file(file, flipped);
  }
  const std::string text = row.base64_form ? base64(signature) : signature;
  const std::string outcome = verdict(text, file);
  if (std::string(row.verdict).empty()) {
    EXPECT_EQ(outcome, "");
  } else {
    EXPECT_THAT(outcome, HasSubstr(row.verdict));
  }
}

// Every mode passes when nothing is changed. Byte changes and a signature of another file fail
// verification. A stranger's key fails with a different, key-specific message.
INSTANTIATE_TEST_SUITE_P(
    Packages, MinisignVerify,
    ::testing::Values(
        VerifyCase{"PrehashedGood", SignMode::Prehashed, Tamper::None, true, ""},
        VerifyCase{"LegacyGood", SignMode::Legacy, Tamper::None, true, ""},
        VerifyCase{"DefaultGoodAsFileText", SignMode::Default, Tamper::None, false, ""},
        VerifyCase{"PrehashedFlippedByte", SignMode::Prehashed, Tamper::FlipPackageByte, true,
                   "签名校验失败"},
        VerifyCase{"LegacyFlippedByte", SignMode::Legacy, Tamper::FlipPackageByte, true,
                   "签名校验失败"},
        VerifyCase{"PrehashedOtherFile", SignMode::Prehashed, Tamper::SignatureOfOtherFile, true,
                   "签名校验失败"},
        VerifyCase{"LegacyOtherFile", SignMode::Legacy, Tamper::SignatureOfOtherFile, true,
                   "签名校验失败"},
        VerifyCase{"PrehashedOtherKey", SignMode::Prehashed, Tamper::OtherKey, true, "信任的密钥"},
        VerifyCase{"LegacyOtherKey", SignMode::Legacy, Tamper::OtherKey, true, "信任的密钥"},
        VerifyCase{"TrustedCommentEdited", SignMode::Prehashed, Tamper::EditTrustedComment, true,
                   "可信注释"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Minisign, AnotherKeyUnderTheTrustedIdStillFails) {
  // A signature claiming the trusted key id must still verify against the trusted key.
  fs::path file = package("forged-id.bin", package_bytes(4096));
  std::string signature = sign(stranger_, file, SignMode::Prehashed);
  MinisignSignature parsed = parse_minisign_signature(signature);
  // Overwriting key_id gets past any id comparison, so the stranger's signature has to fail on the
  // key itself.
  parsed.key_id = parse_minisign_public_key(trusted_.line).key_id;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(verify_minisign(parse_minisign_public_key(trusted_.line), parsed, fd), CommandError);
  ::close(fd);
}

TEST_F(Minisign, RefusesMalformedSignatureTexts) {
  fs::path file = package("malformed.bin", package_bytes(100));
  const std::string good = sign(trusted_, file, SignMode::Prehashed);
  // Index just past the first newline, where the signature's base64 line begins.
  const size_t second_line = good.find('\n') + 1;
  std::string unknown_algorithm = good;
  // "RU" starts the base64 of "ED"; "RX" decodes to another algorithm name.
  unknown_algorithm[second_line + 1] = 'X';
  // Each text must fail to parse: empty text, base64 that is not a signature file, text cut before
  // the trusted comment, an unknown algorithm, and base64 with its first 8 characters dropped.
  for (const std::string& text :
       {std::string(""), std::string("c2lnbmF0dXJl"), good.substr(0, good.rfind("trusted")),
        unknown_algorithm, base64(good).substr(8)}) {
    EXPECT_THROW(parse_minisign_signature(text), CommandError) << text;
  }
}

}  // namespace
}  // namespace velmora::updater
