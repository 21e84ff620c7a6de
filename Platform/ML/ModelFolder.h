#pragma once

// The layout of a compiled model folder ("<stem>.mlmodelc") and of a model
// package ("<stem>.mlpackage"): both hold the TorchScript module and the
// description side by side.

#include "Platform/ML/ModelDescription.h"

#include <filesystem>

namespace platform {

inline constexpr const char* kModelModuleFileName = "model.pt";
inline constexpr const char* kModelDescriptionFileName = "coremldata.bin";
inline constexpr const char* kCompiledModelExtension = ".mlmodelc";
inline constexpr const char* kModelPackageExtension = ".mlpackage";

// Reads and checks the description of a model folder. Throws
// ModelError(descriptionMissing) or ModelError(invalidDescription).
ModelDescription readModelDescription(const std::filesystem::path& folder);
// Writes coremldata.bin into the folder (created when missing).
void writeModelDescription(const std::filesystem::path& folder, const ModelDescription& description);

// The package that holds `path`: the path itself when it is a package, else
// the nearest enclosing folder ending in ".mlpackage"; empty when none.
std::filesystem::path enclosingModelPackage(const std::filesystem::path& path);

// Validates the package (description and module, as loading would) and
// copies it to destinationFolder/<stem>.mlmodelc, replacing what was there.
// Returns the compiled model's path. Throws ModelError.
std::filesystem::path compileModelPackage(const std::filesystem::path& package, const std::filesystem::path& destinationFolder);

} // namespace platform
