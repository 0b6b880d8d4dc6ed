// The plain user-service classes: a service read from a received
// userService element, or written into a modify request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ossmessages/oss_xml.h"

class CUserService {
 public:
  CUserService() = default;
  explicit CUserService(std::string display_name) : name(std::move(display_name)) {}
  virtual ~CUserService() = default;
  CUserService(const CUserService&) = delete;
  CUserService& operator=(const CUserService&) = delete;

  // Writes the service into its userService element.
  virtual void InsertUserServiceElements(oss::xml::OutputDocument& document, oss::xml::DOMElement* user_service) const;
  // Reads the settings from the node that follows the name element and the
  // nodes after it.
  virtual void FromElement(const oss::xml::DOMNode* node) = 0;

  std::string name;  // the display name
};

// A service known by name and type only.
class CUnimplementedService final : public CUserService {
 public:
  using CUserService::CUserService;
  void InsertUserServiceElements(oss::xml::OutputDocument&, oss::xml::DOMElement*) const override {}
  void FromElement(const oss::xml::DOMNode*) override {}
};

// The services that carry settings: a status and one settings element.
class CConfiguredService : public CUserService {
 public:
  using CUserService::CUserService;
  void InsertUserServiceElements(oss::xml::OutputDocument& document, oss::xml::DOMElement* user_service) const override;
  void FromElement(const oss::xml::DOMNode* node) override;

  bool enabled = false;

 protected:
  // The word-table constants of the service: its display name and the name
  // of its settings element.
  virtual const char* DisplayName() const = 0;
  virtual const char* SettingsElementName() const = 0;
  virtual void WriteSettings(oss::xml::OutputDocument& document, oss::xml::DOMElement* settings) const = 0;
  // One child element of the settings element.
  virtual void ReadSetting(const oss::xml::DOMElement* child) = 0;
};

class CDNDService final : public CConfiguredService {
 public:
  using CConfiguredService::CConfiguredService;
  bool useRingSplash = false;

 private:
  const char* DisplayName() const override;
  const char* SettingsElementName() const override;
  void WriteSettings(oss::xml::OutputDocument& document, oss::xml::DOMElement* settings) const override;
  void ReadSetting(const oss::xml::DOMElement* child) override;
};

class CCFAService final : public CConfiguredService {
 public:
  using CConfiguredService::CConfiguredService;
  bool useRingSplash = false;
  std::string forwardToNumber;

 private:
  const char* DisplayName() const override;
  const char* SettingsElementName() const override;
  void WriteSettings(oss::xml::OutputDocument& document, oss::xml::DOMElement* settings) const override;
  void ReadSetting(const oss::xml::DOMElement* child) override;
};

class CROService final : public CConfiguredService {
 public:
  using CConfiguredService::CConfiguredService;
  std::string telephone;

 private:
  const char* DisplayName() const override;
  const char* SettingsElementName() const override;
  void WriteSettings(oss::xml::OutputDocument& document, oss::xml::DOMElement* settings) const override;
  void ReadSetting(const oss::xml::DOMElement* child) override;
};

class CCFNAService final : public CConfiguredService {
 public:
  using CConfiguredService::CConfiguredService;
  int32_t numberOfRings = 0;
  std::string forwardToNumber;

 private:
  const char* DisplayName() const override;
  const char* SettingsElementName() const override;
  void WriteSettings(oss::xml::OutputDocument& document, oss::xml::DOMElement* settings) const override;
  void ReadSetting(const oss::xml::DOMElement* child) override;
};

class CCFBService final : public CConfiguredService {
 public:
  using CConfiguredService::CConfiguredService;
  std::string forwardToNumber;

 private:
  const char* DisplayName() const override;
  const char* SettingsElementName() const override;
  void WriteSettings(oss::xml::OutputDocument& document, oss::xml::DOMElement* settings) const override;
  void ReadSetting(const oss::xml::DOMElement* child) override;
};

// An ordered list of owned services.
class CUserServices {
 public:
  // Adds the service described by a userService element's name element and
  // the nodes after it; a name without text adds nothing.
  void AddFromElement(const oss::xml::DOMElement* name_element);
  void Add(std::unique_ptr<CUserService> service) { services_.push_back(std::move(service)); }
  void Clear() { services_.clear(); }

  size_t Count() const { return services_.size(); }
  const CUserService& At(size_t index) const { return *services_[index]; }
  auto begin() const { return services_.begin(); }
  auto end() const { return services_.end(); }

 private:
  std::vector<std::unique_ptr<CUserService>> services_;
};
