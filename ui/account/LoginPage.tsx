import { Button } from "antd";
import { useEffect, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import { EmailLoginDialog } from "./EmailLoginDialog";
import { LoginIllustration } from "./LoginIllustrations";
import { LOGIN_SLIDE_INTERVAL_MS, loginSlides, nextSlideIndex } from "./loginSlides";
import { fitWindow, LOGIN_WINDOW, MAIN_WINDOW } from "./loginWindow";
import { WeChatQrLoginDialog } from "./WeChatQrLoginDialog";
import "./login.css";

function WeChatGlyph() {
  return (
    <svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" focusable="false">
      <path
        fill="currentColor"
        d="M9.2 4C5.2 4 2 6.7 2 10c0 1.9 1 3.6 2.7 4.7l-.7 2.1 2.5-1.3c.8.2 1.7.4 2.7.4h.5a5.6 5.6 0 0 1-.2-1.5c0-3.4 3.2-6.1 7.2-6.1h.5C16.6 5.7 13.2 4 9.2 4zM6.8 8.9a1 1 0 1 1 0-2 1 1 0 0 1 0 2zm4.8 0a1 1 0 1 1 0-2 1 1 0 0 1 0 2zM22 14.3c0-2.8-2.7-5-6.1-5s-6.1 2.2-6.1 5 2.7 5 6.1 5c.7 0 1.4-.1 2-.3l2 1-.5-1.7c1.5-1 2.6-2.4 2.6-4zm-8.1-.8a.8.8 0 1 1 0-1.6.8.8 0 0 1 0 1.6zm4 0a.8.8 0 1 1 0-1.6.8.8 0 0 1 0 1.6z"
      />
    </svg>
  );
}

function MailGlyph() {
  return (
    <svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" focusable="false">
      <path
        fill="currentColor"
        d="M4 5h16a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2zm0 2v.4l8 5 8-5V7H4zm16 2.8-7.5 4.7a1 1 0 0 1-1 0L4 9.8V17h16V9.8z"
      />
    </svg>
  );
}

/** The carousel: a slide every few seconds, and dots to jump to one. */
function LoginCarousel() {
  const [index, setIndex] = useState(0);

  // A timer per shown slide: a jump by the dots gives the chosen slide its full time.
  useEffect(() => {
    const timer = setTimeout(() => setIndex((current) => nextSlideIndex(current)), LOGIN_SLIDE_INTERVAL_MS);
    return () => clearTimeout(timer);
  }, [index]);

  const slide = loginSlides[index];
  return (
    <section className="login-carousel">
      <div className="login-carousel-stage">
        {loginSlides.map((item, itemIndex) => (
          <div key={item.title} className={`login-slide${itemIndex === index ? " is-active" : ""}`} aria-hidden={itemIndex !== index}>
            <LoginIllustration id={item.illustration} label={item.illustrationLabel} />
          </div>
        ))}
      </div>
      <h2 className="login-slide-title">{slide.title}</h2>
      <p className="login-slide-description">{slide.description}</p>
      <div className="login-carousel-dots" role="group" aria-label="功能轮播">
        {loginSlides.map((item, itemIndex) => (
          <button
            key={item.title}
            type="button"
            className={`login-carousel-dot${itemIndex === index ? " is-active" : ""}`}
            aria-label={`切换到${item.title}`}
            aria-current={itemIndex === index ? "true" : undefined}
            onClick={() => setIndex(itemIndex)}
          />
        ))}
      </div>
    </section>
  );
}

export function LoginPage() {
  const { state, actions } = useAppState();
  const [emailOpen, setEmailOpen] = useState(false);
  const busy = state.ui.loading;

  // Inside the host the sign-in page gets a compact window; the application gets its own back.
  // The resize waits for the first frame: resizing while it is drawn makes it be drawn twice.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => void fitWindow(LOGIN_WINDOW), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      void fitWindow(MAIN_WINDOW);
    };
  }, []);

  return (
    <div className="login-page">
      <div className="login-panel" data-window-drag-region="true">
        <LoginCarousel />
        <section className="login-side">
          <img className="login-logo" src="icons/app-logo.svg" alt="澜刻" width={56} height={56} />
          <h1 className="login-heading">登录账号</h1>
          <p className="login-text">选择一种方式登录，同步你的事项、事件记录和专注数据。</p>
          <div className="login-actions">
            <Button
              type="primary"
              size="large"
              block
              className="login-wechat"
              disabled={busy}
              icon={<WeChatGlyph />}
              onClick={() => void actions.openWeChatQrLogin()}
            >
              微信登录
            </Button>
            <Button size="large" block icon={<MailGlyph />} onClick={() => setEmailOpen(true)}>
              邮箱
            </Button>
          </div>
        </section>
      </div>
      <EmailLoginDialog
        open={emailOpen}
        email={state.loginEmail}
        code={state.loginCode}
        cooldown={state.ui.codeCooldown}
        busy={busy}
        onEmailChange={actions.setLoginEmail}
        onCodeChange={actions.setLoginCode}
        onSendCode={() => void actions.sendCode()}
        onLogin={() => void actions.login()}
        onClose={() => setEmailOpen(false)}
      />
      <WeChatQrLoginDialog
        qr={state.weChatQrLogin}
        onRefresh={() => void actions.refreshWeChatQrLogin()}
        onClose={actions.closeWeChatQrLogin}
      />
    </div>
  );
}

export default LoginPage;
