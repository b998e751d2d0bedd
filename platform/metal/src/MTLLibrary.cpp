/*
 * Keeps a global registry, behind a mutex, that maps bundle path to function name to function.
 * MTLRegisterLibraryFunction fills it; registeredFunctions copies one bundle's functions out, in
 * name order, so a new library can be built from them. Registering a name again under the same
 * path replaces the earlier function.
 */
#include "Metal/MTLLibrary.h"

#include <map>
#include <mutex>

#include "MTLLibraryRegistry.h"

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::map<std::string, std::shared_ptr<MTLFunction>>> bundles;
};

Registry& registry() {
    // Never deleted, so registration and lookup stay usable during static destruction.
    static Registry* const instance = new Registry;
    return *instance;
}

}  // namespace

MTLFunctionType MTLFunction::functionType() const {
    // Indexed by the body variant's alternative index, so this table must keep the order of
    // MTLFunctionBody's alternatives.
    constexpr MTLFunctionType kTypes[] = {MTLFunctionTypeKernel, MTLFunctionTypeVertex, MTLFunctionTypeFragment,
                                          MTLFunctionTypeKernel, MTLFunctionTypeFragment};
    return kTypes[body_.index()];
}

std::shared_ptr<MTLFunction> MTLLibrary::newFunctionWithName(const std::string& name) const {
    // Linear scan returning the first match; registry-built libraries hold each name only once.
    for (const auto& function : functions_)
        if (function->name() == name) return function;
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const {
    std::vector<std::string> names;
    for (const auto& function : functions_) names.push_back(function->name());
    return names;
}

void MTLRegisterLibraryFunction(const std::string& bundlePath, const std::string& name, MTLFunctionBody body) {
    auto function = std::make_shared<MTLFunction>(name, std::move(body));
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    // operator[] creates the bundle's map on first use and overwrites an existing function of the
    // same name.
    r.bundles[bundlePath][name] = std::move(function);
}

namespace mtl_detail {

std::vector<std::shared_ptr<MTLFunction>> registeredFunctions(const std::string& bundlePath) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    std::vector<std::shared_ptr<MTLFunction>> functions;
    const auto found = r.bundles.find(bundlePath);
    if (found != r.bundles.end())
        for (const auto& [name, function] : found->second) functions.push_back(function);
    return functions;
}

}  // namespace mtl_detail
