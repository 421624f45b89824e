#include "worker_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

std::vector<std::filesystem::path> WorkerFixture::LogFiles() const {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().extension() == ".log") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> WorkerFixture::LogTexts() const {
  std::vector<std::string> texts;
  for (const auto& file : LogFiles()) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // "0000000153: text\r"
      if (line.size() >= 12) texts.push_back(line.substr(12, line.size() - 13));
    }
  }
  return texts;
}
