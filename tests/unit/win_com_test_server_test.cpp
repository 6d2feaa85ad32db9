// The test automation server kova_test_com.dll (tests/fixtures/com_server)
// as a script engine meets it, through late binding only (Windows build
// only; ctest registers the server in the Wine prefix first, fixture
// "wine_com"): creation by ProgID, names resolved by GetIDsOfNames,
// properties, indexed properties, named and omitted arguments, by-reference
// arguments, arrays, exceptions with EXCEPINFO, the event interface found
// through the class information, events fired during a call (with values
// written back by the sink) and from a timer while the thread pumps
// messages, _NewEnum's IEnumVARIANT, Quit, and the process-wide count of
// live objects back where it started once everything is released.

#ifdef _WIN32

#include <windows.h>
// These need <windows.h> before them.
#include <gtest/gtest.h>
#include <oaidl.h>
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kova::win {
namespace {

using Microsoft::WRL::ComPtr;

constexpr HRESULT kFailCode = static_cast<HRESULT>(0x80040201);

// Runs BODY on a thread of its own in a single-threaded apartment, as the
// script engine's main thread is; the suite's thread keeps its COM state.
void inApartment(const std::function<void()>& body, DWORD model = COINIT_APARTMENTTHREADED) {
  std::thread([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, model), S_OK);
    body();
    CoUninitialize();
  }).join();
}

// A VARIANT cleared by its owner.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  explicit Var(int n) : Var() {
    v.vt = VT_I4;
    v.lVal = n;
  }
  explicit Var(const wchar_t* text) : Var() {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
  }
  ~Var() { VariantClear(&v); }
  Var(const Var& o) : Var() { VariantCopy(&v, const_cast<VARIANT*>(&o.v)); }
  Var& operator=(const Var&) = delete;
};

std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// A value's text by the variant rules, numbers and dates in the en-US form
// whatever the prefix's locale.
std::wstring textOf(const VARIANT& v) {
  if (v.vt == VT_BSTR) return text(v.bstrVal);
  Var converted;
  const LCID enUs = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
  if (FAILED(VariantChangeTypeEx(&converted.v, const_cast<VARIANT*>(&v), enUs, 0, VT_BSTR))) return L"?";
  return text(converted.v.bstrVal);
}

// The outcome of one IDispatch::Invoke.
struct Outcome {
  HRESULT hr = E_FAIL;
  Var result;
  HRESULT scode = S_OK;
  std::wstring source, description;
};

// Resolves NAME and the names of named arguments in one GetIDsOfNames
// call, as the engine does.
std::vector<DISPID> idsOf(IDispatch* object, const std::vector<std::wstring>& names) {
  std::vector<LPOLESTR> raw;
  for (const std::wstring& n : names) raw.push_back(const_cast<LPOLESTR>(n.c_str()));
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, raw.data(), static_cast<UINT>(raw.size()),
                                           LOCALE_USER_DEFAULT, ids.data());
  EXPECT_EQ(hr, S_OK) << "GetIDsOfNames " << std::string(names[0].begin(), names[0].end());
  return ids;
}

// Calls member NAME with positional ARGS (first to last) and, after them,
// NAMED arguments.
Outcome invoke(IDispatch* object, const std::wstring& name, WORD flags, std::vector<VARIANT> args = {},
               const std::vector<std::pair<std::wstring, VARIANT>>& named = {}) {
  std::vector<std::wstring> names{name};
  for (const auto& [n, value] : named) names.push_back(n);
  const std::vector<DISPID> ids = idsOf(object, names);
  // rgvarg: named arguments first, then the positional ones last-first.
  std::vector<VARIANT> rgvarg;
  std::vector<DISPID> namedIds;
  for (size_t i = 0; i < named.size(); ++i) {
    rgvarg.push_back(named[i].second);
    namedIds.push_back(ids[i + 1]);
  }
  for (auto it = args.rbegin(); it != args.rend(); ++it) rgvarg.push_back(*it);
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // The assigned value, the last positional argument (first in rgvarg;
    // puts take no other named arguments here), is named DISPID_PROPERTYPUT.
    namedIds.insert(namedIds.begin(), DISPID_PROPERTYPUT);
  }
  DISPPARAMS params{rgvarg.data(), namedIds.data(), static_cast<UINT>(rgvarg.size()),
                    static_cast<UINT>(namedIds.size())};
  Outcome out;
  EXCEPINFO excep{};
  UINT argErr = 0;
  out.hr =
      object->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.result.v, &excep, &argErr);
  if (out.hr == DISP_E_EXCEPTION) {
    out.scode = excep.scode;
    out.source = text(excep.bstrSource);
    out.description = text(excep.bstrDescription);
  }
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return out;
}

Outcome get(IDispatch* object, const std::wstring& name, std::vector<VARIANT> index = {}) {
  return invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(index));
}
Outcome call(IDispatch* object, const std::wstring& name, std::vector<VARIANT> args = {},
             const std::vector<std::pair<std::wstring, VARIANT>>& named = {}) {
  return invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), named);
}
HRESULT put(IDispatch* object, const std::wstring& name, VARIANT value, std::vector<VARIANT> index = {}) {
  index.push_back(value);
  return invoke(object, name, DISPATCH_PROPERTYPUT, std::move(index)).hr;
}
long getLong(IDispatch* object, const std::wstring& name) {
  Outcome o = get(object, name);
  EXPECT_EQ(o.hr, S_OK) << std::string(name.begin(), name.end());
  EXPECT_EQ(o.result.v.vt, VT_I4);
  return o.result.v.lVal;
}
std::wstring getText(IDispatch* object, const std::wstring& name) {
  Outcome o = get(object, name);
  EXPECT_EQ(o.hr, S_OK) << std::string(name.begin(), name.end());
  return textOf(o.result.v);
}
std::wstring callText(IDispatch* object, const std::wstring& name, std::vector<VARIANT> args = {},
                      const std::vector<std::pair<std::wstring, VARIANT>>& named = {}) {
  Outcome o = call(object, name, std::move(args), named);
  EXPECT_EQ(o.hr, S_OK) << std::string(name.begin(), name.end());
  return textOf(o.result.v);
}

ComPtr<IDispatch> create(const wchar_t* progId) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  EXPECT_EQ(hr, S_OK) << "the test COM server is not registered (ctest's wine_com_register does it)";
  ComPtr<IDispatch> object;
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(object.GetAddressOf()));
    EXPECT_EQ(hr, S_OK);
  }
  return object;
}

// The process-wide count of the server's live objects, less the object
// that reads it.
long liveObjectsBesidesProbe() {
  ComPtr<IDispatch> probe = create(L"KovaTest.Events");
  return probe ? getLong(probe.Get(), L"LiveObjects") - 1 : -1;
}

// A sink for the events object's source interface, as the engine's: an
// IDispatch that answers the event interface's IID. It records each call
// as "Name(arg, arg)" and, for ByRef, writes new values through the
// by-reference arguments.
class Sink : public IDispatch {
 public:
  Sink(IID events, ComPtr<ITypeInfo> info) : events_(events), info_(std::move(info)) {}
  virtual ~Sink() = default;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == events_) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }  // lives on the test's frame
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    BSTR name = nullptr;
    UINT count = 0;
    std::wstring line = SUCCEEDED(info_->GetNames(id, &name, 1, &count)) ? text(name) : L"?";
    SysFreeString(name);
    if (flags != DISPATCH_METHOD) line += L"[flags]";
    line += L"(";
    for (UINT i = params->cArgs; i-- > 0;) {  // last-first: show them first-to-last
      const VARIANT& a = params->rgvarg[i];
      if (i + 1 != params->cArgs) line += L", ";
      line += typeOf(a) + L":" + (a.vt == VT_DISPATCH ? L"object" : a.vt == VT_NULL ? L"" : textOf(deref(a)));
    }
    line += L")";
    calls.push_back(line);
    if (line.rfind(L"ByRef(", 0) == 0 && params->cArgs == 3) {
      // ByRef(n, value, text): value := "changed", text := "out".
      VARIANT* value = params->rgvarg[1].pvarVal;
      VariantClear(value);
      value->vt = VT_BSTR;
      value->bstrVal = SysAllocString(L"changed");
      BSTR* out = params->rgvarg[0].pbstrVal;
      SysFreeString(*out);
      *out = SysAllocString(L"out");
    }
    if (onEvent) onEvent();
    return S_OK;
  }

  std::vector<std::wstring> calls;
  std::function<void()> onEvent;
  ULONG references() const { return refs_; }

 private:
  static const VARIANT& deref(const VARIANT& a) { return a.vt == (VT_BYREF | VT_VARIANT) ? *a.pvarVal : a; }
  static std::wstring typeOf(const VARIANT& a) {
    if (a.vt == (VT_BYREF | VT_VARIANT)) return L"&VARIANT";
    if (a.vt == (VT_BYREF | VT_BSTR)) return L"&BSTR";
    switch (a.vt) {
      case VT_I4:
        return L"I4";
      case VT_BSTR:
        return L"BSTR";
      case VT_R8:
        return L"R8";
      case VT_BOOL:
        return L"BOOL";
      case VT_DATE:
        return L"DATE";
      case VT_CY:
        return L"CY";
      case VT_DISPATCH:
        return L"DISPATCH";
      case VT_NULL:
        return L"NULL";
      default:
        return L"VT" + std::to_wstring(a.vt);
    }
  }

  IID events_;
  ComPtr<ITypeInfo> info_;
  std::atomic<ULONG> refs_{0};
};

// The default source interface of OBJECT's class, found the way a script
// engine finds an event interface by name: the class information's
// implemented types, the one flagged default and source.
ComPtr<ITypeInfo> sourceInterface(IDispatch* object) {
  ComPtr<IProvideClassInfo> provide;
  EXPECT_EQ(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(provide.GetAddressOf())),
            S_OK);
  if (!provide) return nullptr;
  ComPtr<ITypeInfo> coclass;
  EXPECT_EQ(provide->GetClassInfo(coclass.GetAddressOf()), S_OK);
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  const WORD implemented = attr->cImplTypes;
  coclass->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < implemented; ++i) {
    INT implFlags = 0;
    coclass->GetImplTypeFlags(i, &implFlags);
    if ((implFlags & IMPLTYPEFLAG_FSOURCE) && (implFlags & IMPLTYPEFLAG_FDEFAULT)) {
      HREFTYPE ref = 0;
      EXPECT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
      ComPtr<ITypeInfo> source;
      EXPECT_EQ(coclass->GetRefTypeInfo(ref, source.GetAddressOf()), S_OK);
      return source;
    }
  }
  ADD_FAILURE() << "no default source interface";
  return nullptr;
}

IID iidOf(ITypeInfo* info) {
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&attr), S_OK);
  const IID iid = attr->guid;
  info->ReleaseTypeAttr(attr);
  return iid;
}

std::wstring nameOf(ITypeInfo* info) {
  BSTR name = nullptr;
  info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
  const std::wstring out = text(name);
  SysFreeString(name);
  return out;
}

// A connection from an object's event source to a sink, undone with the owner.
class Connection {
 public:
  Connection(IDispatch* object, const IID& events, IUnknown* sink) {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(object->QueryInterface(IID_IConnectionPointContainer,
                                     reinterpret_cast<void**>(container.GetAddressOf())),
              S_OK);
    if (!container) return;
    EXPECT_EQ(container->FindConnectionPoint(events, point_.GetAddressOf()), S_OK);
    if (point_) {
      EXPECT_EQ(point_->Advise(sink, &cookie_), S_OK);
    }
  }
  ~Connection() { disconnect(); }
  void disconnect() {
    if (point_ && cookie_) {
      EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
    }
    cookie_ = 0;
    point_.Reset();
  }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// Dispatches this thread's messages until DONE or 10 s have passed.
bool pumpUntil(const std::function<bool()>& done) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  return true;
}

// ---- Properties and methods -----------------------------------------------------------

TEST(ComTestServer, PropertiesAndIndexedPropertiesByName) {
  inApartment([] {
    const long before = liveObjectsBesidesProbe();
    {
      ComPtr<IDispatch> events = create(L"KovaTest.Events");
      ASSERT_TRUE(events);
      EXPECT_EQ(getText(events.Get(), L"Name"), L"KovaTest.Events");
      EXPECT_EQ(put(events.Get(), L"name", Var(L"renamed").v), S_OK);  // names in any case
      EXPECT_EQ(getText(events.Get(), L"NAME"), L"renamed");
      EXPECT_EQ(getLong(events.Get(), L"Count"), 0);

      EXPECT_EQ(put(events.Get(), L"Item", Var(L"three").v, {Var(3).v}), S_OK);
      EXPECT_EQ(textOf(get(events.Get(), L"Item", {Var(3).v}).result.v), L"three");
      EXPECT_EQ(get(events.Get(), L"Item", {Var(4).v}).result.v.vt, VT_EMPTY);
      Outcome bad = get(events.Get(), L"Item", {Var(10).v});
      EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(bad.scode, DISP_E_BADINDEX);
      EXPECT_EQ(bad.description, L"Item index 10 is out of range (0 to 9)");

      // A Boolean property takes an integer; Value keeps the type it got.
      EXPECT_EQ(put(events.Get(), L"Enabled", Var(-1).v), S_OK);
      Outcome enabled = get(events.Get(), L"Enabled");
      EXPECT_EQ(enabled.result.v.vt, VT_BOOL);
      EXPECT_EQ(enabled.result.v.boolVal, VARIANT_TRUE);
      EXPECT_EQ(put(events.Get(), L"Value", Var(-1).v), S_OK);
      EXPECT_EQ(getLong(events.Get(), L"ValueType"), VT_I4);
      EXPECT_EQ(getText(events.Get(), L"LastPut"), L"put");
      EXPECT_EQ(invoke(events.Get(), L"Value", DISPATCH_PROPERTYPUTREF, {Var(L"x").v}).hr, S_OK);
      EXPECT_EQ(getText(events.Get(), L"LastPut"), L"putref");
      EXPECT_EQ(getLong(events.Get(), L"ValueType"), VT_BSTR);

      EXPECT_EQ(getLong(events.Get(), L"RefCount"), 1);  // `events` only
      // A chain a.b.c: Child.Next.Name, and Parent back up.
      Outcome child = get(events.Get(), L"Child");
      EXPECT_EQ(getLong(events.Get(), L"RefCount"), 2);  // the child holds its parent
      ASSERT_EQ(child.result.v.vt, VT_DISPATCH);
      Outcome next = get(child.result.v.pdispVal, L"Next");
      ASSERT_EQ(next.result.v.vt, VT_DISPATCH);
      EXPECT_EQ(getText(next.result.v.pdispVal, L"Name"), L"child 2");
      EXPECT_EQ(getLong(next.result.v.pdispVal, L"Depth"), 2);
      EXPECT_EQ(callText(child.result.v.pdispVal, L"Add", {Var(2).v, Var(L"3").v}), L"5");
      Outcome parent = get(events.Get(), L"Parent");
      ASSERT_EQ(parent.result.v.vt, VT_DISPATCH);
      EXPECT_EQ(getText(parent.result.v.pdispVal, L"Name"), L"renamed");
      EXPECT_EQ(getLong(events.Get(), L"RefCount"), 3);

      // The calls a script makes, as the object saw them.
      EXPECT_EQ(callText(events.Get(), L"Describe", {Var(5).v}), L"I4:5");
      EXPECT_EQ(getText(events.Get(), L"LastCall"), L"Describe METHOD|PROPERTYGET (I4:5)");
      // LiveObjects counts this object and the two children held here
      // (Parent is the object itself).
      EXPECT_EQ(getLong(events.Get(), L"LiveObjects"), before + 3);
    }
    EXPECT_EQ(liveObjectsBesidesProbe(), before);
  });
}

TEST(ComTestServer, OmittedAndNamedArgumentsReachTheirParameters) {
  inApartment([] {
    ComPtr<IDispatch> events = create(L"KovaTest.Events");
    ASSERT_TRUE(events);
    EXPECT_EQ(callText(events.Get(), L"Args"), L"first=MISSING second=MISSING third=MISSING");
    VARIANT omitted;
    VariantInit(&omitted);
    omitted.vt = VT_ERROR;
    omitted.scode = DISP_E_PARAMNOTFOUND;
    EXPECT_EQ(callText(events.Get(), L"Args", {Var(1).v, omitted, Var(L"x").v}),
              L"first=I4:1 second=MISSING third=BSTR:x");
    // Args(1, third:="x", second:=2.5): the names resolve with the member.
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    real.dblVal = 2.5;
    EXPECT_EQ(callText(events.Get(), L"Args", {Var(1).v}, {{L"third", Var(L"x").v}, {L"Second", real}}),
              L"first=I4:1 second=R8:2.5 third=BSTR:x");
    EXPECT_EQ(getText(events.Get(), L"LastCall"), L"Args METHOD|PROPERTYGET (I4:1, #2=BSTR:x, #1=R8:2.5)");
    // A parameter with a default value.
    EXPECT_EQ(call(events.Get(), L"FireLater", {Var(0).v}).hr, S_OK);
  });
}

TEST(ComTestServer, ByReferenceArgumentsAndArrays) {
  inApartment([] {
    ComPtr<IDispatch> events = create(L"KovaTest.Events");
    ASSERT_TRUE(events);
    // Swap(VAR a, VAR b) with references to the caller's variants.
    Var a(1), b(L"two");
    VARIANT refA, refB;
    refA.vt = refB.vt = VT_BYREF | VT_VARIANT;
    refA.pvarVal = &a.v;
    refB.pvarVal = &b.v;
    EXPECT_EQ(call(events.Get(), L"Swap", {refA, refB}).hr, S_OK);
    EXPECT_EQ(textOf(a.v), L"two");
    EXPECT_EQ(textOf(b.v), L"1");
    // AppendText's text is a typed BSTR*: a reference to a BSTR reaches
    // it; a reference to a VARIANT does not (the type library's Invoke
    // converts no references, as on Windows).
    Var base(L"ab");
    VARIANT refText;
    refText.vt = VT_BYREF | VT_BSTR;
    refText.pbstrVal = &base.v.bstrVal;
    EXPECT_EQ(call(events.Get(), L"AppendText", {refText, Var(L"cd").v}).hr, S_OK);
    EXPECT_EQ(textOf(base.v), L"abcd");
    refText.vt = VT_BYREF | VT_VARIANT;
    refText.pvarVal = &base.v;
    EXPECT_EQ(call(events.Get(), L"AppendText", {refText, Var(L"ef").v}).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(textOf(base.v), L"abcd");

    Outcome array = call(events.Get(), L"GetArray");
    ASSERT_EQ(array.hr, S_OK);
    EXPECT_EQ(array.result.v.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(callText(events.Get(), L"Describe", {array.result.v}),
              L"ARRAY VARIANT(0..3)[I4:1, BSTR:two, R8:3.5, ARRAY VARIANT(0..1)[I4:10, I4:20]]");
    Outcome matrix = call(events.Get(), L"GetMatrix", {Var(2).v, Var(3).v});
    EXPECT_EQ(callText(events.Get(), L"Describe", {matrix.result.v}),
              L"ARRAY VARIANT(0..1,0..2)[[I4:0, I4:1, I4:2], [I4:10, I4:11, I4:12]]");
    EXPECT_EQ(callText(events.Get(), L"SumArray", {matrix.result.v}), L"36");
    EXPECT_EQ(callText(events.Get(), L"CountItems", {matrix.result.v}), L"6");
    // A VARIANT parameter gets a reference as it was passed; a typed
    // SAFEARRAY parameter gets the array behind a reference.
    Var five(5);
    VARIANT refFive;
    refFive.vt = VT_BYREF | VT_VARIANT;
    refFive.pvarVal = &five.v;
    EXPECT_EQ(callText(events.Get(), L"Describe", {refFive}), L"BYREF VARIANT I4:5");
    VARIANT refMatrix;
    refMatrix.vt = VT_BYREF | VT_VARIANT;
    refMatrix.pvarVal = &matrix.result.v;
    EXPECT_EQ(callText(events.Get(), L"CountItems", {refMatrix}), L"6");
    EXPECT_EQ(callText(events.Get(), L"SumArray", {refMatrix}), L"36");
    Outcome notNumbers = call(events.Get(), L"SumArray", {array.result.v});
    EXPECT_EQ(notNumbers.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(notNumbers.scode, DISP_E_TYPEMISMATCH);
  });
}

TEST(ComTestServer, TypedValuesComeBackWithTheirVariantTypes) {
  inApartment([] {
    ComPtr<IDispatch> events = create(L"KovaTest.Events");
    ASSERT_TRUE(events);
    const std::pair<long, const wchar_t*> samples[] = {
        {VT_EMPTY, L"EMPTY"},
        {VT_NULL, L"NULL"},
        {VT_I2, L"I2:-12"},
        {VT_I4, L"I4:123456"},
        {VT_R4, L"R4:1.5"},
        {VT_R8, L"R8:3.25"},
        {VT_CY, L"CY:12.3456"},
        {VT_DATE, L"DATE:1/2/2024 3:04:05 AM"},
        {VT_BSTR, L"BSTR:text"},
        {VT_DISPATCH, L"DISPATCH:object"},
        {VT_ERROR, L"ERROR:0x80004005"},
        {VT_BOOL, L"BOOL:TRUE"},
        {VT_UNKNOWN, L"UNKNOWN:object"},
        {VT_DECIMAL, L"DECIMAL:1234567890.123456789"},
        {VT_I1, L"I1:-5"},
        {VT_UI1, L"UI1:200"},
        {VT_UI2, L"UI2:60000"},
        {VT_UI4, L"UI4:4000000000"},
        {VT_I8, L"I8:-9000000000"},
        {VT_UI8, L"UI8:18000000000000000000"},
    };
    for (const auto& [vt, expected] : samples) {
      Outcome value = call(events.Get(), L"TypedValue", {Var(static_cast<int>(vt)).v});
      ASSERT_EQ(value.hr, S_OK) << vt;
      EXPECT_EQ(value.result.v.vt, vt);
      EXPECT_EQ(callText(events.Get(), L"Describe", {value.result.v}), expected) << vt;
    }
    Outcome unknown = call(events.Get(), L"TypedValue", {Var(99).v});
    EXPECT_EQ(unknown.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(unknown.scode, DISP_E_BADVARTYPE);
  });
}

TEST(ComTestServer, ExceptionsCarrySourceAndDescription) {
  inApartment([] {
    ComPtr<IDispatch> events = create(L"KovaTest.Events");
    ASSERT_TRUE(events);
    Outcome plain = call(events.Get(), L"Fail");
    EXPECT_EQ(plain.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(plain.scode, kFailCode);
    EXPECT_EQ(plain.source, L"KovaTest.Events");
    EXPECT_EQ(plain.description, L"Fail was called");
    Outcome told = call(events.Get(), L"Fail", {Var(L"boom").v, Var(static_cast<int>(0x80004005)).v});
    EXPECT_EQ(told.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(told.scode, E_FAIL);
    EXPECT_EQ(told.description, L"boom");
    // After an exception the object goes on answering.
    EXPECT_EQ(getText(events.Get(), L"Name"), L"KovaTest.Events");
    // Unknown names fail in GetIDsOfNames.
    LPOLESTR missing = const_cast<LPOLESTR>(L"NoSuchMember");
    DISPID id = 0;
    EXPECT_EQ(events->GetIDsOfNames(IID_NULL, &missing, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  });
}

// ---- Events --------------------------------------------------------------------------

TEST(ComTestServer, EventsReachASinkFoundThroughTheClassInformation) {
  inApartment([] {
    const long before = liveObjectsBesidesProbe();
    {
      ComPtr<IDispatch> events = create(L"KovaTest.Events");
      ASSERT_TRUE(events);
      ComPtr<ITypeInfo> source = sourceInterface(events.Get());
      ASSERT_TRUE(source);
      EXPECT_EQ(nameOf(source.Get()), L"DKovaEvents");
      // The event's DISPID by name, from the source interface.
      LPOLESTR simpleName = const_cast<LPOLESTR>(L"Simple");
      MEMBERID simple = 0;
      EXPECT_EQ(source->GetIDsOfNames(&simpleName, 1, &simple), S_OK);
      EXPECT_EQ(simple, 1);
      // IProvideClassInfo2 names the same interface.
      ComPtr<IProvideClassInfo2> provide2;
      ASSERT_EQ(events.As(&provide2), S_OK);
      GUID byGuid{};
      EXPECT_EQ(provide2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &byGuid), S_OK);
      const IID eventsIid = iidOf(source.Get());
      EXPECT_TRUE(IsEqualGUID(byGuid, eventsIid));

      Sink sink(eventsIid, source);
      {
        Connection connection(events.Get(), eventsIid, &sink);
        EXPECT_EQ(getLong(events.Get(), L"Connections"), 1);

        EXPECT_EQ(callText(events.Get(), L"FireSimple", {Var(7).v}), L"1");  // one sink called
        EXPECT_EQ(callText(events.Get(), L"FireByRef", {Var(5).v}), L"value=BSTR:changed text=out");
        EXPECT_EQ(callText(events.Get(), L"FireMany", {Var(3).v}), L"3");
        EXPECT_EQ(callText(events.Get(), L"FireNoArgs"), L"1");
        EXPECT_EQ(callText(events.Get(), L"FireTyped"), L"1");
        const std::vector<std::wstring> expected = {
            L"Simple(I4:7, BSTR:simple 7)",
            L"ByRef(I4:5, &VARIANT:5, &BSTR:in)",
            L"Many(I4:1, I4:3)",
            L"Many(I4:2, I4:3)",
            L"Many(I4:3, I4:3)",
            L"NoArgs()",
            L"Typed(R8:2.5, BOOL:-1, DATE:1/2/2024 3:04:05 AM, CY:12.3456, BSTR:typed, DISPATCH:object, "
            L"NULL:)",
        };
        EXPECT_EQ(sink.calls, expected);
        EXPECT_EQ(getLong(events.Get(), L"Count"), 7);

        // FireLater's event arrives from a timer while the thread pumps.
        sink.calls.clear();
        EXPECT_EQ(call(events.Get(), L"FireLater", {Var(30).v, Var(42).v}).hr, S_OK);
        EXPECT_TRUE(sink.calls.empty());
        EXPECT_TRUE(pumpUntil([&] { return !sink.calls.empty(); }));
        EXPECT_EQ(sink.calls, std::vector<std::wstring>{L"Later(I4:42)"});

        // A sink that calls the object back from inside an event.
        sink.calls.clear();
        std::wstring nameInside;
        sink.onEvent = [&] { nameInside = getText(events.Get(), L"Name"); };
        EXPECT_EQ(callText(events.Get(), L"FireSimple", {Var(8).v}), L"1");
        EXPECT_EQ(nameInside, L"KovaTest.Events");
        sink.onEvent = nullptr;
      }
      EXPECT_EQ(getLong(events.Get(), L"Connections"), 0);
      EXPECT_EQ(sink.references(), 0u);
      // Disconnected: nothing arrives.
      sink.calls.clear();
      EXPECT_EQ(callText(events.Get(), L"FireSimple", {Var(9).v}), L"0");
      EXPECT_TRUE(sink.calls.empty());
    }
    EXPECT_EQ(liveObjectsBesidesProbe(), before);
  });
}

TEST(ComTestServer, PendingTimerEventsGoWithTheirObject) {
  inApartment([] {
    const long before = liveObjectsBesidesProbe();
    {
      ComPtr<IDispatch> events = create(L"KovaTest.Events");
      ASSERT_TRUE(events);
      EXPECT_EQ(call(events.Get(), L"FireLater", {Var(20).v}).hr, S_OK);
    }
    // The object is gone and with it its timer: pumping calls nothing.
    Sleep(60);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(liveObjectsBesidesProbe(), before);
  });
}

// ---- Collections -------------------------------------------------------------------------

TEST(ComTestServer, NewEnumGivesAnEnumeratorOverTheItems) {
  inApartment([] {
    const long before = liveObjectsBesidesProbe();
    {
      ComPtr<IDispatch> collection = create(L"KovaTest.Collection");
      ASSERT_TRUE(collection);
      EXPECT_EQ(getLong(collection.Get(), L"Count"), 3);
      EXPECT_EQ(textOf(get(collection.Get(), L"Item", {Var(2).v}).result.v), L"beta");

      // DISPID_NEWENUM, invoked as method or property get.
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      Var enumerator;
      ASSERT_EQ(
          collection->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                             DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &enumerator.v, nullptr, nullptr),
          S_OK);
      ASSERT_TRUE(enumerator.v.vt == VT_UNKNOWN || enumerator.v.vt == VT_DISPATCH);
      ComPtr<IEnumVARIANT> items;
      ASSERT_EQ(enumerator.v.punkVal->QueryInterface(IID_IEnumVARIANT,
                                                     reinterpret_cast<void**>(items.GetAddressOf())),
                S_OK);
      std::vector<std::wstring> seen;
      for (;;) {
        Var item;
        ULONG fetched = 0;
        if (items->Next(1, &item.v, &fetched) != S_OK || fetched != 1) break;
        seen.push_back(textOf(item.v));
      }
      EXPECT_EQ(seen, (std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}));
      // Several at once, skipping, a clone keeping its position.
      EXPECT_EQ(items->Reset(), S_OK);
      EXPECT_EQ(items->Skip(1), S_OK);
      ComPtr<IEnumVARIANT> clone;
      EXPECT_EQ(items->Clone(clone.GetAddressOf()), S_OK);
      VARIANT two[3];
      for (VARIANT& v : two) VariantInit(&v);
      ULONG fetched = 0;
      EXPECT_EQ(clone->Next(3, two, &fetched), S_FALSE);
      EXPECT_EQ(fetched, 2u);
      EXPECT_EQ(textOf(two[0]), L"beta");
      EXPECT_EQ(textOf(two[1]), L"gamma");
      for (VARIANT& v : two) VariantClear(&v);
      EXPECT_EQ(items->Skip(5), S_FALSE);

      // Filled anew; the enumerator made before keeps its copy.
      EXPECT_EQ(call(collection.Get(), L"Fill", {Var(5).v}).hr, S_OK);
      EXPECT_EQ(getLong(collection.Get(), L"Count"), 5);
      Outcome all = call(collection.Get(), L"Items");
      EXPECT_EQ(all.result.v.vt, VT_ARRAY | VT_VARIANT);
    }
    EXPECT_EQ(liveObjectsBesidesProbe(), before);
  });
}

// ---- Quit, registration as running object, other apartments ---------------------------

TEST(ComTestServer, QuitStopsTheObjectAnswering) {
  inApartment([] {
    ComPtr<IDispatch> events = create(L"KovaTest.Events");
    ASSERT_TRUE(events);
    const long quits = getLong(events.Get(), L"QuitCalls");
    EXPECT_EQ(put(events.Get(), L"QuitDelay", Var(200).v), S_OK);
    EXPECT_EQ(call(events.Get(), L"Quit").hr, S_OK);
    // Still answering during the delay, then no more.
    LPOLESTR name = const_cast<LPOLESTR>(L"Name");
    DISPID id = 0;
    EXPECT_EQ(events->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    Sleep(300);
    EXPECT_EQ(events->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), RPC_E_DISCONNECTED);
    ComPtr<IDispatch> other = create(L"KovaTest.Events");
    EXPECT_EQ(getLong(other.Get(), L"QuitCalls"), quits + 1);
  });
}

TEST(ComTestServer, ARegisteredObjectIsTheRunningOne) {
  inApartment([] {
    const long before = liveObjectsBesidesProbe();
    {
      ComPtr<IDispatch> events = create(L"KovaTest.Events");
      ASSERT_TRUE(events);
      EXPECT_EQ(put(events.Get(), L"Name", Var(L"running").v), S_OK);
      ASSERT_EQ(call(events.Get(), L"RegisterActive").hr, S_OK);
      CLSID clsid{};
      ASSERT_EQ(CLSIDFromProgID(L"KovaTest.Events", &clsid), S_OK);
      ComPtr<IUnknown> running;
      ASSERT_EQ(GetActiveObject(clsid, nullptr, running.GetAddressOf()), S_OK);
      ComPtr<IDispatch> runningDispatch;
      ASSERT_EQ(running.As(&runningDispatch), S_OK);
      EXPECT_EQ(getText(runningDispatch.Get(), L"Name"), L"running");
      EXPECT_EQ(call(events.Get(), L"RevokeActive").hr, S_OK);
      running.Reset();
      EXPECT_EQ(GetActiveObject(clsid, nullptr, running.GetAddressOf()), MK_E_UNAVAILABLE);
    }
    EXPECT_EQ(liveObjectsBesidesProbe(), before);
  });
}

TEST(ComTestServer, ACallerInTheMultithreadedApartmentIsMarshaled) {
  inApartment(
      [] {
        ComPtr<IDispatch> events = create(L"KovaTest.Events");
        ASSERT_TRUE(events);
        EXPECT_EQ(put(events.Get(), L"Name", Var(L"from the MTA").v), S_OK);
        EXPECT_EQ(getText(events.Get(), L"Name"), L"from the MTA");
        EXPECT_EQ(callText(events.Get(), L"Args", {Var(1).v}, {{L"third", Var(L"x").v}}),
                  L"first=I4:1 second=MISSING third=BSTR:x");
        Var a(1), b(2);
        VARIANT refA, refB;
        refA.vt = refB.vt = VT_BYREF | VT_VARIANT;
        refA.pvarVal = &a.v;
        refB.pvarVal = &b.v;
        EXPECT_EQ(call(events.Get(), L"Swap", {refA, refB}).hr, S_OK);
        EXPECT_EQ(textOf(a.v), L"2");
        Outcome fail = call(events.Get(), L"Fail", {Var(L"far").v});
        EXPECT_EQ(fail.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(fail.description, L"far");

        // Events from the object's apartment reach a sink in this one,
        // values written back included.
        ComPtr<ITypeInfo> source = sourceInterface(events.Get());
        ASSERT_TRUE(source);
        Sink sink(iidOf(source.Get()), source);
        {
          Connection connection(events.Get(), iidOf(source.Get()), &sink);
          EXPECT_EQ(callText(events.Get(), L"FireSimple", {Var(3).v}), L"1");
          EXPECT_EQ(callText(events.Get(), L"FireByRef", {Var(4).v}), L"value=BSTR:changed text=out");
        }
        EXPECT_EQ(sink.calls, (std::vector<std::wstring>{L"Simple(I4:3, BSTR:simple 3)",
                                                         L"ByRef(I4:4, &VARIANT:4, &BSTR:in)"}));
        EXPECT_EQ(getLong(events.Get(), L"Connections"), 0);
      },
      COINIT_MULTITHREADED);
}

}  // namespace
}  // namespace kova::win

#endif  // _WIN32
