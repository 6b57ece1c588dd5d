/*
 * Gives null-tolerant reads of the device behind the core's untyped pointer: without a device the
 * accessors answer null or 0, and the job record is reached through the document information.
 */
#include "render/plugin/RendererView.h"

#include "pf/ddm/JobInfoRecord.h"
#include "render/base/EnginePdev.h"
#include "render/plugin/DocumentInfo.h"
#include "render/plugin/OemPDEV.h"

namespace Otrender {

RendererView::RendererView(void* pdevOEM) : m_device(static_cast<COemPDEVUni*>(pdevOEM)) {}

const DocumentInfoBase* RendererView::Document() const {
  return m_device != nullptr ? m_device->GetDocumentInfo() : nullptr;
}

const Otpf::CJobInfoRecord* RendererView::JobRecord() const {
  const DocumentInfoBase* document = Document();
  // The pointer leads into the document information itself, so it must not outlive that object.
  return document != nullptr && document->JobRecordLoaded() ? &document->m_jobRecord : nullptr;
}

DWORD RendererView::FormFileSwitch() const {
  return m_device != nullptr && m_device->Engine() != nullptr ? m_device->Engine()->escape.formFileSwitch : 0;
}

Otpf::IDeviceModelMgr* RendererView::DeviceModelMgr() const {
  return m_device != nullptr ? m_device->GetDeviceModelMgr() : nullptr;
}

}  // namespace Otrender
