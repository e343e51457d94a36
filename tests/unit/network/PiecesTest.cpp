// Header lines, multipart bytes, the memory file, address splitting, response-header reading,
// the upload name and the progress figures.
#include <cryptopp/crc.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <gtest/gtest.h>

#include "Network/HttpHeader.h"
#include "Network/MemFile.h"
#include "Network/MultipartBody.h"
#include "Network/ResponseHeaders.h"
#include "Network/SpeedCalculater.h"
#include "Network/TransferFigures.h"
#include "Network/UploadFileName.h"
#include "Network/UrlParts.h"
#include "platform/kernel/CodePage.h"

namespace {

const std::string kBoundary = "---------------------------7da1d41060a1a";

std::string BodyBytes(MultipartBody& body) {
    return std::string(reinterpret_cast<char*>(body.GetBuffer(false)), body.Size());
}

TEST(HttpHeaderTest, LinesInNameOrderWithCookieOnlyWhenSet) {
    HttpHeader header;
    EXPECT_EQ(header.ToString(),
              "Accept: */*\r\nContent-Type: multipart/form-data; boundary=" + kBoundary + "\r\n");
    header.SetCookie("");
    EXPECT_EQ(header.ToString().find("Cookie"), std::string::npos);
    header.SetCookie("a=1");
    header.SetCookie("sid=2; b=3");
    EXPECT_EQ(header.ToString(), "Accept: */*\r\nContent-Type: multipart/form-data; boundary=" +
                                     kBoundary + "\r\nCookie: sid=2; b=3\r\n");
    header.Remove("Accept");
    header.Remove("Content-Type");
    EXPECT_EQ(header.ToString(), "Cookie: sid=2; b=3\r\n");
}

TEST(MultipartBodyTest, PartsAreWrittenByteForByte) {
    MultipartBody body;
    const char data[] = {'a', '\0', 'b'};
    body.AddFile("file", L"x.png", data, 3);
    body.AddField("name", "va\"lue");
    body.End();
    const std::string expected =
        "--" + kBoundary +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.png\"\r\n"
        "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
        std::string(data, 3) + "\r\n--" + kBoundary +
        "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nva\"lue\r\n--" + kBoundary +
        "--\r\n";
    EXPECT_EQ(BodyBytes(body), expected);
    EXPECT_EQ(body.FilePartOverhead("file", L"x.png") + 3 + body.FieldPartSize("name", "va\"lue") +
                  body.EndSize(),
              expected.size());
}

TEST(MultipartBodyTest, FileNameIsWrittenInTheAnsiCodePage) {
    platform::SetAnsiCodePage("GBK");
    MultipartBody body;
    body.AddFile("file", L"\u56fe\u0e01.png", nullptr, 0);
    platform::SetAnsiCodePage("");
    // 图 is GBK CD BC; the Thai letter is not in GBK and becomes the default character.
    EXPECT_NE(BodyBytes(body).find("filename=\"\xCD\xBC?.png\"\r\n"), std::string::npos);
}

TEST(MemFileTest, ReadsWritesSeeksLikeAFile) {
    MemFile unopened;
    EXPECT_EQ(unopened.Size(), -1);
    EXPECT_EQ(unopened.Write("x", 1, 1), 0u);

    MemFile file;
    ASSERT_TRUE(file.Open());
    const std::string big(200000, 'z');
    EXPECT_EQ(file.Write(big.data(), 1, big.size()), big.size());
    EXPECT_TRUE(file.Seek(0, 0));
    EXPECT_EQ(file.Write("one\ntwo", 1, 7), 7u);
    EXPECT_EQ(file.Size(), 200000);
    EXPECT_TRUE(file.Seek(-500, 1));
    EXPECT_EQ(file.Tell(), 0);
    char line[16];
    EXPECT_STREQ(file.GetS(line, sizeof line), "one\n");
    EXPECT_STREQ(file.GetS(line, 3), "tw");
    EXPECT_TRUE(file.Seek(-1, 2));
    EXPECT_EQ(file.GetC(), 'z');
    EXPECT_EQ(file.GetC(), -1);
    char rest[8];
    EXPECT_EQ(file.Read(rest, 1, sizeof rest), 0u);
}

TEST(SplitUrlTest, PortsTargetsAndFailures) {
    UrlParts parts;
    ASSERT_TRUE(SplitUrl("https://up.example.com/path?a=1#top", &parts));
    EXPECT_EQ(parts.scheme, "https");
    EXPECT_EQ(parts.host, "up.example.com");
    EXPECT_EQ(parts.port, 443);
    EXPECT_EQ(parts.path + parts.extra, "/path?a=1#top");

    ASSERT_TRUE(SplitUrl("HTTP://ann:secret@host:8080", &parts));
    EXPECT_EQ(parts.scheme, "http");
    EXPECT_EQ(parts.host, "host");
    EXPECT_EQ(parts.port, 8080);
    EXPECT_EQ(parts.path, "");

    ASSERT_TRUE(SplitUrl("http://[::1]:81/x", &parts));
    EXPECT_EQ(parts.host, "::1");
    EXPECT_EQ(parts.port, 81);

    EXPECT_FALSE(SplitUrl("host/upload.php", &parts));
    EXPECT_TRUE(parts.host.empty());
    EXPECT_FALSE(SplitUrl("http://host:99999/", &parts));
    EXPECT_FALSE(SplitUrl("http://" + std::string(257, 'h') + "/", &parts));
    EXPECT_FALSE(SplitUrl("http://h/" + std::string(2048, 'p'), &parts));
}

TEST(SplitUrlTest, FileNameKeepsTheQuery) {
    EXPECT_EQ(UrlFileName("http://h/img/a.png?w=1&h=2"), "a.png?w=1&h=2");
    EXPECT_EQ(UrlFileName("http://h/img/"), "img/");
    EXPECT_EQ(UrlFileName("plain"), "plain");
}

TEST(ResponseHeadersTest, UploadMapKeepsTheQuirks) {
    const std::string raw =
        "HTTP/1.1 200 OK\r\nDate: Tue, 01 Jan 2030 10:20:30 GMT\r\n"
        "Content-Type: text/html; charset=utf-8\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n";
    const auto headers = ParseResponseHeaders(raw);
    EXPECT_EQ(headers.at("Date"), " Tue, 01 Jan 2030 10");
    EXPECT_EQ(headers.at("Content-Type"), " text/html; charset=utf-8");
    EXPECT_EQ(headers.at("Set-Cookie"), " a=1");
    EXPECT_EQ(headers.count("content-type"), 0u);
    EXPECT_EQ(headers.count("HTTP/1.1 200 OK"), 0u);

    std::string value;
    EXPECT_TRUE(FindResponseHeader(raw, "content-type", &value));
    EXPECT_EQ(value, "text/html; charset=utf-8");
    EXPECT_TRUE(FindResponseHeader(raw, "DATE", &value));
    EXPECT_EQ(value, "Tue, 01 Jan 2030 10:20:30 GMT");
    EXPECT_FALSE(FindResponseHeader(raw, "Content-Length", &value));
}

TEST(UploadFileNameTest, CrcDigitsLowByteFirstInLowerCase) {
    EXPECT_EQ(UploadFileName("123456789", 9, L".PNG"), L"2639f4cb.png");
    EXPECT_EQ(UploadFileName(nullptr, 0, L".jpg"), L"00000000.jpg");
    EXPECT_EQ(UploadFileName("123456789", 9, L".png"), UploadFileName("123456789", 9, L".PNG"));
    // Names made earlier with Crypto++'s CRC32 stay the same, for lengths and alignments that
    // take every path of a many-bytes-per-step CRC.
    std::string bytes(1 << 20, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    for (size_t start : {0, 1, 3}) {
        for (size_t length : {1, 7, 8, 33, 1000, (1 << 20) - 3}) {
            CryptoPP::CRC32 crc;
            std::string digits;
            CryptoPP::StringSource(
                reinterpret_cast<const CryptoPP::byte*>(bytes.data() + start), length, true,
                new CryptoPP::HashFilter(
                    crc, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digits), false)));
            EXPECT_EQ(UploadFileName(bytes.data() + start, static_cast<int32_t>(length), L".x"),
                      std::wstring(digits.begin(), digits.end()) + L".x")
                << start << " " << length;
        }
    }
}

TEST(SpeedCalculaterTest, OneSamplePerSecondMeanOfThree) {
    uint32_t now = 0;
    SpeedCalculater speed([&now] { return now; });
    now = 1000;
    EXPECT_EQ(speed.Update(0), 0);
    now = 2000;
    EXPECT_EQ(speed.Update(3000), 1000);
    now = 2999;
    EXPECT_EQ(speed.Update(999999), 1000);  // 999 ms after the last sample: unchanged
    now = 3000;
    EXPECT_EQ(speed.Update(6000), 2000);
    now = 4000;
    EXPECT_EQ(speed.Update(9000), 3000);
    now = 5000;
    EXPECT_EQ(speed.Update(0), 0);  // a new upload on the same poster: the ring sum is negative
}

TEST(SpeedCalculaterTest, TickWrapCountsAsElapsedTime) {
    uint32_t now = 0xFFFFFF00u;
    SpeedCalculater speed([&now] { return now; });
    EXPECT_EQ(speed.Update(3000), 1000);
    now = 0x000000F0u;  // 496 ms later, across the wrap
    EXPECT_EQ(speed.Update(6000), 1000);
    now = 0x00000300u;  // 1024 ms after the last sample, across the wrap
    EXPECT_EQ(speed.Update(6000), 2000);
}

TEST(TransferFiguresTest, PercentAndTimeLeftTexts) {
    EXPECT_EQ(PercentText(0, 5000), "100%");
    EXPECT_EQ(TimeLeftText(0, 5000, 0), "00:00:00");
    EXPECT_EQ(PercentText(1, 3), "33%");
    EXPECT_EQ(PercentText(2, 3), "66%");
    EXPECT_EQ(PercentText(4999, 5000), "99%");
    EXPECT_EQ(TimeLeftText(4999, 5000, 10), "00:00:01");
    EXPECT_EQ(PercentText(4000, 5000), "80%");
    EXPECT_EQ(TimeLeftText(4000, 5000, 10), "00:01:40");
    EXPECT_EQ(FormatHms(3661), "01:01:01");
    EXPECT_EQ(FormatHms(360000), "100:00:00");
}

}  // namespace
