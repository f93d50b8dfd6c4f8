// The folders the Windows install script can work in: local ones, also written long, but not a network
// folder, which the command interpreter refuses as its working folder.
#include <gtest/gtest.h>

#include "update/install_script.h"

namespace sarvik::update {
namespace {

TEST(InstallFolder, ANetworkFolderIsRefusedPlainly) {
    for (const wchar_t* local : {L"C:\\Users\\Public\\Sarvik", L"D:/Sarvik", L"\\\\?\\C:\\Sarvik"}) {
        EXPECT_TRUE(check_install_folder(local));
    }
    for (const wchar_t* network :
         {L"\\\\server\\share\\Sarvik", L"//server/share/Sarvik", L"\\\\?\\UNC\\server\\share\\Sarvik"}) {
        const auto r = check_install_folder(network);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("network folder"), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("cannot update itself"), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace sarvik::update
