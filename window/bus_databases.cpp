#include "bus_databases.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

bool TBusDatabases::SetTemplateFiles(const std::vector<std::string>& files) {
  std::vector<std::string> unique;
  for (const std::string& file : files)
    if (std::find(unique.begin(), unique.end(), file) == unique.end()) unique.push_back(file);
  if (unique == templateFiles_ && !stale_) return false;
  templateFiles_ = unique;
  stale_ = false;
  template_.clear();
  problems_.clear();
  for (const std::string& file : templateFiles_) {
    auto read = std::make_unique<TRead>(TRead{file, ReadDbcFile(file)});
    if (read->Read.Ok())
      template_.push_back(std::move(read));
    else
      problems_.push_back(read->Read.Error);
  }
  Rebuild();
  return true;
}

std::string TBusDatabases::Open(const std::string& path) {
  auto read = std::make_unique<TRead>(TRead{path, ReadDbcFile(path)});
  if (!read->Read.Ok()) return read->Read.Error;
  opened_ = std::move(read);
  Rebuild();
  return "";
}

void TBusDatabases::CloseOpened() {
  if (!opened_) return;
  opened_.reset();
  Rebuild();
}

std::string TBusDatabases::Names() const {
  std::string names;
  for (const auto& read : template_) names += (names.empty() ? "" : ", ") + FileName(read->File) + " (template)";
  const bool alsoTemplate =
      opened_ && std::find(templateFiles_.begin(), templateFiles_.end(), opened_->File) != templateFiles_.end();
  if (opened_ && !alsoTemplate) names += (names.empty() ? "" : ", ") + FileName(opened_->File);
  return names;
}

void TBusDatabases::Rebuild() {
  index_.Clear();
  for (const auto& read : template_) index_.Add(read->Read.Database);
  if (opened_) index_.Add(opened_->Read.Database);
  ++generation_;
}
