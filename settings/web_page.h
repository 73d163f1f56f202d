// Opening the product's web page in the user's browser.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

// The registered browser command with the URL put in: the first quoted "%1"
// becomes the URL (as text inside those quotes), or the URL follows as one more
// argument. Built as an argument vector, so the URL is always exactly one
// argument (or part of the one the quotes held) and never reaches a shell.
std::vector<std::string> BrowserArguments(const std::string& command, const std::string& url);

BOOL LaunchDefaultBrowser(const char* url);
void OpenWebPage(const char* url);
