/*
 * Builds the phone-side confirmation page as one HTML string: a fixed head, then the body, whose
 * opening tag carries a data-state word for the code's state. The inline script reads that word
 * and the key from the query string. Only for "open" with a key does it go on: it uses a token
 * kept in localStorage, or an e-mail code sign-in, to claim the code through the scan call and
 * show its details. It posts confirm or cancel only on a button press. Every other state ends with
 * a message and makes no call.
 */
#include "qr_page.hpp"

namespace velmora::server {
namespace {

// The [hidden] rule carries !important so the hidden attribute still hides elements that other
// rules, such as .row's flex, would display.
constexpr const char* kPageHead = R"html(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>确认登录澜刻</title>
<style>
  body { font-family: system-ui, -apple-system, "PingFang SC", "Noto Sans CJK SC", sans-serif;
         margin: 0; background: #f4f6f8; color: #1f2933; }
  main { max-width: 420px; margin: 10vh auto; padding: 28px 24px; background: #fff;
         border-radius: 16px; box-shadow: 0 8px 28px rgba(15, 35, 60, .08); }
  h1 { font-size: 20px; margin: 0 0 12px; }
  p { line-height: 1.6; margin: 8px 0; }
  input { width: 100%; box-sizing: border-box; padding: 10px 12px; margin: 6px 0;
          border: 1px solid #cbd2d9; border-radius: 8px; font-size: 16px; }
  button { width: 100%; padding: 11px; margin-top: 10px; border: 0; border-radius: 8px;
           font-size: 16px; background: #2f6fed; color: #fff; }
  button.secondary { background: #e4e7eb; color: #1f2933; }
  button:disabled { opacity: .6; }
  .row { display: flex; gap: 8px; align-items: center; }
  .row input { flex: 1; }
  .row button { width: auto; margin-top: 0; padding: 10px 14px; white-space: nowrap; }
  .error { color: #c92a2a; }
  [hidden] { display: none !important; }
</style>
</head>
)html";

// Must begin with exactly "<body>", which qr_confirm_page cuts off and replaces. In the script,
// call() fails unless the status is ok, the reply parses and success is true, and it attaches the
// status so signedOut drops the stored token on 401. review keeps both buttons disabled until the
// scan call answers. decide re-enables its button on failure. `account` is declared with var, so
// the functions above it share that one variable. Sending a code asks once with force_send false;
// if the address is new and nothing was sent, the user is asked before a forced resend, and
// declining skips the "sent" message.
constexpr const char* kPageBody = R"html(<body>
<main>
  <h1>确认登录澜刻桌面端</h1>
  <p id="message"></p>
  <section id="account" hidden>
    <p>将以 <strong id="account-email"></strong> 的身份登录电脑上的澜刻。</p>
    <section id="request" hidden>
      <p>登录的应用：<strong id="request-app"></strong></p>
      <p>二维码生成时间：<span id="request-time"></span></p>
      <p>发起登录的地址：<span id="request-from"></span></p>
      <p>如果这不是你刚在自己电脑上发起的登录，请取消。</p>
    </section>
    <button id="confirm" disabled>确认登录</button>
    <button id="cancel" class="secondary" disabled>取消登录</button>
    <button id="other" class="secondary">使用其他邮箱</button>
  </section>
  <section id="email-form" hidden>
    <p>请先用邮箱验证码登录，再确认电脑上的登录。</p>
    <input id="email" type="email" autocomplete="email" placeholder="邮箱地址">
    <div class="row">
      <input id="code" inputmode="numeric" maxlength="6" placeholder="6 位验证码">
      <button id="send" class="secondary">获取验证码</button>
    </div>
    <button id="login">登录</button>
  </section>
  <p id="error" class="error"></p>
</main>
<script>
(function () {
  "use strict";
  var AUTH_KEY = "velmora.desktop.auth";
  var state = document.body.getAttribute("data-state");
  var key = new URLSearchParams(location.search).get("key") || "";
  var $ = function (id) { return document.getElementById(id); };
  function show(id, on) { $(id).hidden = !on; }
  function say(text) { $("message").textContent = text; }
  function fail(text) { $("error").textContent = text || ""; }
  function finish(text) {
    say(text); show("account", false); show("email-form", false);
  }
  function call(path, body, token) {
    var headers = { "Content-Type": "application/json", "Accept": "application/json" };
    if (token) headers.Authorization = "Bearer " + token;
    return fetch(path, { method: "POST", headers: headers, body: JSON.stringify(body || {}) })
      .then(function (response) {
        return response.json().catch(function () { return null; }).then(function (answer) {
          if (!response.ok || !answer || answer.success !== true) {
            var error = new Error((answer && answer.message) || ("请求失败 (" + response.status + ")"));
            error.status = response.status;
            throw error;
          }
          return answer.data;
        });
      });
  }
  function storedAccount() {
    try {
      var account = JSON.parse(localStorage.getItem(AUTH_KEY) || "null");
      return account && typeof account.token === "string" ? account : null;
    } catch (e) { return null; }
  }
  function showEmailForm() { show("account", false); show("email-form", true); }
  function signedOut(error) {
    if (error.status === 401) { localStorage.removeItem(AUTH_KEY); account = null; showEmailForm(); }
    fail(error.message);
  }
  // Claims the code for this account and shows what it would sign in; nothing is confirmed
  // until the user presses the button.
  function review(current) {
    account = current;
    fail("");
    $("account-email").textContent = (account.user && (account.user.email || account.user.nickname)) || "当前账号";
    show("email-form", false); show("account", true); show("request", false);
    $("confirm").disabled = true; $("cancel").disabled = true;
    return call("api/auth/wechat-qr/scan", { key: key }, account.token).then(function (data) {
      $("request-app").textContent = "澜刻桌面端" + (data.app ? "（" + data.app + "）" : "");
      $("request-time").textContent = new Date(data.created_at).toLocaleString("zh-CN");
      $("request-from").textContent = data.requested_from || "未知";
      show("request", true);
      $("confirm").disabled = false; $("cancel").disabled = false;
    }).catch(signedOut);
  }
  function decide(path, done, button) {
    $(button).disabled = true;
    fail("");
    call(path, { key: key }, account.token).then(function () { finish(done); }).catch(function (error) {
      $(button).disabled = false;
      signedOut(error);
    });
  }

  if (state === "expired") { finish("二维码已过期，请在电脑上刷新二维码后重新扫码。"); return; }
  if (state === "done") { finish("该二维码已处理，请在电脑上刷新二维码后重新扫码。"); return; }
  if (state !== "open" || !key) { finish("二维码无效，请在电脑上刷新二维码后重新扫码。"); return; }

  var account = storedAccount();
  if (account) { review(account); } else { showEmailForm(); }
  $("confirm").onclick = function () {
    decide("api/auth/wechat-qr/confirm", "已确认，请回到电脑上继续使用澜刻。", "confirm");
  };
  $("cancel").onclick = function () {
    decide("api/auth/wechat-qr/cancel", "已取消登录。", "cancel");
  };
  $("other").onclick = showEmailForm;
  $("send").onclick = function () {
    var email = $("email").value.trim();
    if (!email) { fail("请先填写邮箱地址"); return; }
    fail("");
    $("send").disabled = true;
    call("api/auth/send-email-code", { email: email, force_send: false }).then(function (data) {
      if (data && data.is_new_email && !data.sent) {
        if (!window.confirm("确认使用新邮箱登录？继续后会发送验证码。")) return null;
        return call("api/auth/send-email-code", { email: email, force_send: true });
      }
      return data;
    }).then(function (data) {
      if (data) say("验证码已发送");
    }).catch(function (error) { fail(error.message || "发送验证码失败"); })
      .then(function () { $("send").disabled = false; });
  };
  $("login").onclick = function () {
    var email = $("email").value.trim();
    var code = $("code").value.trim();
    if (!email || !code) { fail("请填写邮箱和验证码"); return; }
    $("login").disabled = true;
    call("api/auth/email-login", { email: email, code: code }).then(function (data) {
      var signedIn = { token: data.token, user: data.user };
      localStorage.setItem(AUTH_KEY, JSON.stringify(signedIn));
      $("login").disabled = false;
      return review(signedIn);
    }).catch(function (error) {
      $("login").disabled = false;
      fail(error.message || "登录失败");
    });
  };
})();
</script>
</body>
</html>
)html";

// The script compares against these words, and it treats any word but "open" as an invalid code.
const char* state_word(AuthService::QrPage state) {
  switch (state) {
    case AuthService::QrPage::kOpen:
      return "open";
    case AuthService::QrPage::kExpired:
      return "expired";
    case AuthService::QrPage::kDone:
      return "done";
    case AuthService::QrPage::kUnknown:
      // kUnknown, and any value outside the enumerators, reaches the return after the switch.
      break;
  }
  return "unknown";
}

}  // namespace

// Nothing from the request is written into the page; only the state chooses the attribute.
std::string qr_confirm_page(AuthService::QrPage state) {
  std::string page = kPageHead;
  // Only one of four fixed words reaches the markup.
  page += std::string("<body data-state=\"") + state_word(state) + "\">";
  // Drops the six characters of kPageBody's own "<body>" so that the tag written above is the only
  // opening body tag.
  page += std::string(kPageBody).substr(std::string_view("<body>").size());
  return page;
}

}  // namespace velmora::server
