// The administrator's policy in the plug-in, through the test browser host: the page's origin
// comes from its window's location, the document from QUILLON_POLICY_FILE (the machine has
// none), read when the instance is created. Each rule lets through what it should and refuses
// what it should, with the usual error event and nothing sent.
#include <json/reader.h>
#include <json/writer.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "InProcessPlugin.h"
#include "LoopbackUploadServer.h"
#include "Office/CfHtml.h"
#include "TestFiles.h"
#include "config/AppConfig.h"
#include "image/CImageFileUploader.h"
#include "platform/clipboard/MemoryClipboard.h"

namespace {

using testfiles::OnePixelPng;
using testfiles::ReadFile;
using testhost::Value;

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

const char kPrivateKey[] = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";

class PluginPolicyTest : public InProcessPlugin {
  protected:
    void SetUp() override {
        InProcessPlugin::SetUp();
        AppConfig::Instance().maxFileSize = 10485760;
        clipboard_ = std::make_shared<platform::MemoryClipboard>();
        platform::SetCurrentClipboard(clipboard_);
        // CTest runs each case in a process of its own, side by side: one folder per process.
        dir_ = ::testing::TempDir() + "quillon_plugin_policy_" + std::to_string(::getpid());
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
        policyFile_ = dir_ + "/policy.json";
        setenv("QUILLON_POLICY_FILE", policyFile_.c_str(), 1);
        host().SetPageLocation(home_.origin() + "/editor/page.html?x=1");
    }
    void TearDown() override {
        if (page_ && page_->alive()) page_->Destroy();
        EXPECT_TRUE(host().RunUntil([] { return CImageFileUploader::LiveCount() == 0; },
                                    std::chrono::seconds(15)));
        unsetenv("QUILLON_POLICY_FILE");
        platform::SetCurrentClipboard(nullptr);
        InProcessPlugin::TearDown();
    }

    // A new instance under that policy document, its uploads going to the page's own server.
    void Open(const std::string& policy) {
        if (page_ && page_->alive()) page_->Destroy();
        WriteFile(policyFile_, policy);
        page_ = &NewInstance();
        events_ = host().NewFunction();
        page_->Set("StateChanged", Value(events_));
        page_->Call("Init", {Value("{\"config\":{\"PostUrl\":\"" + home_.url() + "\"}}")});
    }

    std::vector<Json::Value> Events(const std::string& name) {
        std::vector<Json::Value> found;
        for (const std::string& text : events_.StringArgs()) {
            Json::Value e;
            std::istringstream in(text);
            std::string errors;
            EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &e, &errors));
            if (e["name"].asString() == name) found.push_back(e);
        }
        return found;
    }
    // The entry's outcome: "File_PostComplete", "File_PostError 2", "Fire_DownError 12".
    std::string Outcome(int idLoc) {
        std::string outcome;
        host().RunUntil(
            [&] {
                for (const char* name : {"File_PostComplete", "File_PostError", "Fire_DownError"})
                    for (const Json::Value& e : Events(name))
                        if (e["id"].asInt() == idLoc) {
                            outcome = name;
                            if (outcome != "File_PostComplete")
                                outcome += " " + std::to_string(e["value"].asInt());
                            return true;
                        }
                return false;
            },
            std::chrono::seconds(20));
        return outcome;
    }
    void Upload(const std::string& source, int idLoc, const std::string& postUrl) {
        const std::string id = page_->Call("FileUploader_AddFile").value.AsString();
        Json::Value doc;
        doc["config"]["pathLoc"] = source;
        doc["config"]["idLoc"] = idLoc;
        doc["config"]["PostUrl"] = postUrl;
        page_->Call("FileUploader_Init", {Value(id), Value(Json::FastWriter().write(doc))});
        page_->Call("FileUploader_Post", {Value(id)});
    }

    std::shared_ptr<platform::MemoryClipboard> clipboard_;
    LoopbackUploadServer home_;   // the page's own origin
    LoopbackUploadServer other_;  // another origin (another port)
    testhost::Instance* page_ = nullptr;
    testhost::PageFunction events_;
    std::string dir_;
    std::string policyFile_;
};

TEST_F(PluginPolicyTest, APageOutsideAllowedOriginsGetsAnObjectThatDoesNothing) {
    Open("{\"allowed_origins\": [\"https://cms.example.com\", \"http://127.0.0.2:*\"]}");
    EXPECT_TRUE(page_->Get("Version").value.IsVoid());
    EXPECT_TRUE(page_->Call("FileUploader_AddFile").value.IsVoid());
    clipboard_->SetHtml(WrapCfHtml("<p>x</p>", "file:///a.docx"));
    EXPECT_TRUE(page_->Call("HasData").value.IsVoid());

    // The same page admitted by a pattern of its origin: a port wildcard, the path ignored.
    Open("{\"allowed_origins\": [\"https://cms.example.com\", \"http://127.0.0.1:*\"]}");
    EXPECT_TRUE(page_->Get("Version").value.IsString());
    EXPECT_EQ(page_->Call("FileUploader_AddFile").value.AsString(), "1");
    EXPECT_TRUE(page_->Call("HasData").value.AsBool());
}

TEST_F(PluginPolicyTest, UploadsAndTheirRedirectsGoOnlyWhereUploadOriginsAllow) {
    Open("{\"upload_origins\": \"same-origin\"}");
    const std::string png = dir_ + "/picture.png";
    WriteFile(png, OnePixelPng());
    Upload(png, 1, home_.url());
    EXPECT_EQ(Outcome(1), "File_PostComplete");
    Upload(png, 2, other_.url());
    EXPECT_EQ(Outcome(2), "File_PostError 2");
    EXPECT_TRUE(other_.uploads().empty());

    // A download from the page's origin may be redirected within it, not out of it.
    const std::string here = home_.Serve("here.png", OnePixelPng(), "image/png");
    const std::string there = other_.Serve("there.png", OnePixelPng(), "image/png");
    Upload(home_.Redirect("a", here), 3, home_.url());
    EXPECT_EQ(Outcome(3), "File_PostComplete");
    Upload(home_.Redirect("b", there), 4, home_.url());
    EXPECT_EQ(Outcome(4), "Fire_DownError 12");
    Upload(there, 5, home_.url());
    EXPECT_EQ(Outcome(5), "File_PostError 2");
    EXPECT_EQ(home_.uploads().size(), 2u);

    // A list of origins; a policy without the member ("any") uploads anywhere.
    Open("{\"upload_origins\": [\"" + other_.origin() + "\"]}");
    Upload(png, 6, home_.url());
    EXPECT_EQ(Outcome(6), "File_PostError 2");
    Upload(png, 7, other_.url());
    EXPECT_EQ(Outcome(7), "File_PostComplete");
    Open("{}");
    Upload(home_.Redirect("c", there), 8, other_.url());
    EXPECT_EQ(Outcome(8), "File_PostComplete");
}

TEST_F(PluginPolicyTest, PastedMeansReportedByAPasteAndAPicture) {
    Open("{\"local_files\": \"pasted\"}");
    const std::string never = dir_ + "/never.png";
    WriteFile(never, OnePixelPng());
    Upload(never, 1, home_.url());
    EXPECT_EQ(Outcome(1), "File_PostError 2");

    // Clipboard HTML (which a page can write) naming a private key as a picture: the paste
    // reports the path, but only a picture may leave under the rule.
    std::string html = ReadFile(std::string(QUILLON_CORPUS_DIR) +
                                "/word/ck4_unsupported-formats_word365mac_chrome.html");
    const std::string from =
        "file:////Users/comandeer/Library/Group%20Containers/UBF8T346G9.Office/TemporaryItems/"
        "msohtmlclip/";
    for (size_t at = html.find(from); at != std::string::npos; at = html.find(from, at))
        html.replace(at, from.size(), "file://" + dir_ + "/");
    const std::string corpus = QUILLON_CORPUS_DIR;
    WriteFile(dir_ + "/clip_image001.emz", ReadFile(corpus + "/wmz/gdconv_sample.emz"));
    WriteFile(dir_ + "/clip_image002.png", kPrivateKey);
    WriteFile(dir_ + "/clip_image003.wmz", ReadFile(corpus + "/wmz/gdviewer_sample.wmz"));
    WriteFile(dir_ + "/clip_image005.png", kPrivateKey);
    clipboard_->SetHtml(WrapCfHtml(html, "file:///Users/ann/report.docx"));
    page_->Call("Paste");
    ASSERT_TRUE(host().RunUntil([&] { return !Events("Parser_PasteWord").empty(); },
                                std::chrono::seconds(30)));
    const Json::Value imgs = Events("Parser_PasteWord")[0]["imgs"];
    std::string reportedPng;
    int idLoc = 10;
    for (const Json::Value& img : imgs) {
        const std::string src = img["src"].asString();
        Upload(src, ++idLoc, home_.url());
        if (img["ext"].asString() == ".png") {
            reportedPng = src;
            EXPECT_EQ(Outcome(idLoc), "File_PostError 2") << src;
        } else {
            EXPECT_EQ(Outcome(idLoc), "File_PostComplete") << "converted pictures: " << src;
        }
    }
    ASSERT_FALSE(reportedPng.empty());
    for (const LoopbackUploadServer::Upload& up : home_.uploads())
        EXPECT_EQ(up.content.find("PRIVATE KEY"), std::string::npos);
    WriteFile(reportedPng, OnePixelPng());
    Upload(reportedPng, 99, home_.url());
    EXPECT_EQ(Outcome(99), "File_PostComplete");
}

TEST_F(PluginPolicyTest, UploadsOverMaxUploadBytesAreRefused) {
    Open("{\"max_upload_bytes\": 100}");
    const std::string small = dir_ + "/small.png";
    const std::string large = dir_ + "/large.png";
    WriteFile(small, OnePixelPng());
    WriteFile(large, OnePixelPng() + std::string(200, 'x'));
    Upload(small, 1, home_.url());
    EXPECT_EQ(Outcome(1), "File_PostComplete");
    Upload(large, 2, home_.url());
    EXPECT_EQ(Outcome(2), "File_PostError 2");
    Upload(home_.Serve("large.png", OnePixelPng() + std::string(200, 'x'), "image/png"), 3,
           home_.url());
    EXPECT_EQ(Outcome(3), "Fire_DownError 12");
    EXPECT_EQ(home_.uploads().size(), 1u);
}

TEST_F(PluginPolicyTest, ClipboardGestureRefusesEveryClipboardReadInThePlugin) {
    clipboard_->SetHtml(WrapCfHtml("<p>x</p>", "file:///a.docx"));
    Open("{\"clipboard\": \"gesture\"}");
    EXPECT_TRUE(page_->Call("HasData").value.IsVoid());
    EXPECT_TRUE(page_->Call("WordParser_IsWord").value.IsVoid());
    EXPECT_EQ(page_->Call("FileUploader_AddFile").value.AsString(), "1") << "the rest works";
    Open("{\"clipboard\": \"any\"}");
    EXPECT_TRUE(page_->Call("HasData").value.AsBool());
}

TEST_F(PluginPolicyTest, AnUnusablePolicyRefusesEverything) {
    for (const char* document :
         {"{\"allowed_origins\": [\"http://127.0.0.1:*\"", "[1, 2]",
          "{\"max_upload_bytes\": \"100\"}", "{\"allowed_origins\": \"http://127.0.0.1:*\"}",
          "{\"upload_origins\": [\"127.0.0.1\"]}"}) {
        Open(document);
        EXPECT_TRUE(page_->Call("FileUploader_AddFile").value.IsVoid()) << document;
        EXPECT_TRUE(page_->Get("Version").value.IsVoid()) << document;
    }
    // A test document that is not there is not silently ignored either.
    setenv("QUILLON_POLICY_FILE", (dir_ + "/missing.json").c_str(), 1);
    page_->Destroy();
    page_ = &NewInstance();
    EXPECT_TRUE(page_->Call("FileUploader_AddFile").value.IsVoid());
}

}  // namespace
