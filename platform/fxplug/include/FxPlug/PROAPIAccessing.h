// The host's API manager: the principal asks it for a host API by protocol at each use.
//
//   auto retrieval = apiManager->apiForProtocol<FxParameterRetrievalAPI_v6>();
//   if (retrieval) retrieval->getIntValue(&value, 600, time);
//
// Every host API derives from FxHostAPI and names its protocol in `protocolName`; a host that
// does not offer a protocol answers nothing.
#pragma once

#include <memory>
#include <string_view>

class FxHostAPI {
public:
    virtual ~FxHostAPI() = default;
};

class PROAPIAccessing {
public:
    virtual ~PROAPIAccessing() = default;

    // The host's object for the protocol named `protocolName`, or nothing.
    virtual std::shared_ptr<FxHostAPI> apiForProtocol(std::string_view protocolName) const = 0;

    template <class Protocol>
    std::shared_ptr<Protocol> apiForProtocol() const {
        return std::dynamic_pointer_cast<Protocol>(apiForProtocol(Protocol::protocolName));
    }
};
