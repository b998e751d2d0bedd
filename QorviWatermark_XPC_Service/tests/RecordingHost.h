// A host for principal tests: the real parameter store and host APIs, with every retrieval and
// setting call recorded in order (the call, the parameter, whether it carried a time), and with
// protocols that can be withheld.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FxHost/FxHostAPIManager.h"
#include "FxPlug/FxParameterRetrievalAPI_v6.h"
#include "FxPlug/FxParameterSettingAPI_v6.h"

// One call seen by a wrapper: its name, the parameter ID, and whether it was passed a CMTime.
struct HostCall {
    std::string call;
    uint32_t id;
    bool timed;
    // The defaulted equality compares all three fields, which lets gmock matchers compare lists of
    // calls directly.
    bool operator==(const HostCall&) const = default;
};

class RecordingHost : public PROAPIAccessing {
public:
    std::shared_ptr<ParameterStore> store = std::make_shared<ParameterStore>();
    // The manager is built on the same store as the direct store calls, so both paths see one set
    // of values. With 30.0, a time of 5/30 s reads keyframes at frame 5.
    FxHostAPIManager host{store, 30.0};
    std::vector<HostCall> calls;
    // std::less<> is a transparent comparator, so count() below takes the string_view without
    // building a std::string.
    std::set<std::string, std::less<>> withheld;
    // When set, the preset popup (600) reads as this value whatever the store holds.
    std::optional<int32_t> presetIndex;

    using PROAPIAccessing::apiForProtocol;
    // The withheld set is checked first, so it can block the two recording wrappers as well as any
    // protocol of the real manager.
    std::shared_ptr<FxHostAPI> apiForProtocol(std::string_view name) const override {
        if (withheld.count(name)) return nullptr;
        if (name == FxParameterRetrievalAPI_v6::protocolName) return retrieval_;
        if (name == FxParameterSettingAPI_v6::protocolName) return setting_;
        return host.apiForProtocol(name);
    }

    // The recorded calls whose name starts with `prefix` ("set": every write), in order.
    std::vector<HostCall> callsOf(const std::string& prefix) const {
        std::vector<HostCall> found;
        // rfind with a start position of 0 keeps only the names that begin with prefix.
        for (const auto& c : calls)
            if (c.call.rfind(prefix, 0) == 0) found.push_back(c);
        return found;
    }
    // The IDs of those calls.
    std::vector<uint32_t> idsOf(const std::string& prefix) const {
        std::vector<uint32_t> ids;
        for (const auto& c : callsOf(prefix)) ids.push_back(c.id);
        return ids;
    }

    template <class T>
    T valueOf(uint32_t id, double frame = 0) const {
        // std::get throws std::bad_variant_access when the stored value is not a T. frame selects
        // the keyframe position and defaults to the first frame.
        return std::get<T>(*store->valueAt(id, frame));
    }

private:
    // Each override records its call before forwarding, so a call is listed even when the real API
    // then fails.
    struct Retrieval : FxParameterRetrievalAPI_v6 {
        RecordingHost& owner;
        explicit Retrieval(RecordingHost& o) : owner(o) {}
        // The real API is fetched from the manager on every call, and withheld never applies to
        // this path.
        std::shared_ptr<FxParameterRetrievalAPI_v6> real() {
            return owner.host.apiForProtocol<FxParameterRetrievalAPI_v6>();
        }
        // The string read takes no time, so it is the one call recorded with timed false.
        bool getStringParameterValue(std::string* v, uint32_t id) override {
            owner.calls.push_back({"getString", id, false});
            return real()->getStringParameterValue(v, id);
        }
        bool getIntValue(int32_t* v, uint32_t id, CMTime t) override {
            owner.calls.push_back({"getInt", id, true});
            // Only integer reads of 600 are overridden, and only while presetIndex is set. The
            // call is still recorded, and the store is never consulted.
            if (id == 600 && owner.presetIndex) {
                *v = *owner.presetIndex;
                return true;
            }
            return real()->getIntValue(v, id, t);
        }
        bool getFloatValue(double* v, uint32_t id, CMTime t) override {
            owner.calls.push_back({"getFloat", id, true});
            return real()->getFloatValue(v, id, t);
        }
        bool getRedValue(double* r, double* g, double* b, double* a, uint32_t id, CMTime t) override {
            owner.calls.push_back({"getColor", id, true});
            return real()->getRedValue(r, g, b, a, id, t);
        }
        bool getFontName(std::optional<std::string>* v, uint32_t id, CMTime t) override {
            owner.calls.push_back({"getFont", id, true});
            return real()->getFontName(v, id, t);
        }
    };
    // Writes are recorded in the same list as reads, which callsOf("set") separates out again.
    struct Setting : FxParameterSettingAPI_v6 {
        RecordingHost& owner;
        explicit Setting(RecordingHost& o) : owner(o) {}
        std::shared_ptr<FxParameterSettingAPI_v6> real() { return owner.host.apiForProtocol<FxParameterSettingAPI_v6>(); }
        bool setStringParameterValue(const std::string& v, uint32_t id) override {
            owner.calls.push_back({"setString", id, false});
            return real()->setStringParameterValue(v, id);
        }
        bool setIntValue(int32_t v, uint32_t id, CMTime t) override {
            owner.calls.push_back({"setInt", id, true});
            return real()->setIntValue(v, id, t);
        }
        bool setFloatValue(double v, uint32_t id, CMTime t) override {
            owner.calls.push_back({"setFloat", id, true});
            return real()->setFloatValue(v, id, t);
        }
        bool setRedValue(double r, double g, double b, double a, uint32_t id, CMTime t) override {
            owner.calls.push_back({"setColor", id, true});
            return real()->setRedValue(r, g, b, a, id, t);
        }
    };

    // Both wrappers keep a reference to the host that built them, so every call they record goes
    // to this object's calls list.
    std::shared_ptr<Retrieval> retrieval_ = std::make_shared<Retrieval>(*this);
    std::shared_ptr<Setting> setting_ = std::make_shared<Setting>(*this);
};
