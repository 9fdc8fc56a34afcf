import { mdiCheck, mdiImagePlusOutline } from "@mdi/js";
import { Slider } from "antd";
import { useRef, useState, type ChangeEvent } from "react";
import { loadUiPrefs } from "../data/uiPrefs";
import { SvgIcon } from "../kit/SvgIcon";
import {
  APP_THEME_COLORS,
  CUSTOM_BACKGROUND_ID,
  isStoredPicture,
  MAX_VEIL_STRENGTH,
  PLAIN_BACKGROUND_ID,
  themeColorOf,
  veilStrength,
  WINDOW_BACKGROUND_OPTIONS,
  windowBackgroundId,
} from "../kit/themeTokens";
import { setThemeColor, setWindowBackground } from "./appearance";
import { fileToBackgroundDataUrl, pictureFileProblem, PROCESS_FAILED_MESSAGE, STORE_FAILED_MESSAGE } from "./backgroundPicture";

function readAppearance() {
  const prefs = loadUiPrefs();
  return {
    themeId: themeColorOf(prefs.themeColor).id,
    backgroundId: windowBackgroundId(prefs.windowBackground),
    veil: veilStrength(prefs.windowBackgroundDim),
    customPicture: isStoredPicture(prefs.windowBackgroundCustom) ? prefs.windowBackgroundCustom : null,
  };
}

/** Built-in pictures are addressed from the page, so they load from the app's own origin. */
function pictureUrl(path: string): string {
  return path.replace(/^\//, "");
}

/** Colour themes and the window background with its veil. */
export function AppearancePanel() {
  const [appearance, setAppearance] = useState(readAppearance);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const fileInput = useRef<HTMLInputElement>(null);
  const refresh = () => setAppearance(readAppearance());

  const chooseTheme = (id: string) => {
    setThemeColor(id);
    setError("");
    refresh();
  };
  const chooseBackground = (id: string) => {
    setError("");
    if (id === CUSTOM_BACKGROUND_ID && !appearance.customPicture) {
      fileInput.current?.click();
      return;
    }
    setWindowBackground(id);
    refresh();
  };
  const pictureChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    setError("");
    const problem = pictureFileProblem(file);
    if (problem) {
      setError(problem);
      input.value = "";
      return;
    }
    setBusy(true);
    try {
      const picture = await fileToBackgroundDataUrl(file);
      if (!setWindowBackground(CUSTOM_BACKGROUND_ID, picture)) setError(STORE_FAILED_MESSAGE);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : PROCESS_FAILED_MESSAGE);
    } finally {
      setBusy(false);
      input.value = "";
      refresh();
    }
  };
  const changeVeil = (value: number) => {
    setWindowBackground(appearance.backgroundId, undefined, value);
    refresh();
  };

  return (
    <section className="settings-section" aria-label="主题皮肤">
      <header className="settings-section-head">
        <h3>主题换肤</h3>
        <p>与 App 保持一致的纯色主题，选择后会同步更新背景、按钮、选中态和图表配色。</p>
      </header>
      <ul className="theme-swatches" aria-label="纯色主题">
        {APP_THEME_COLORS.map((theme) => {
          const current = theme.id === appearance.themeId;
          return (
            <li key={theme.id}>
              <button
                type="button"
                className={`theme-swatch${current ? " is-current" : ""}`}
                aria-pressed={current}
                title={theme.label}
                onClick={() => chooseTheme(theme.id)}
              >
                {/* The swatch shows the theme's own colour, whatever theme is in force. */}
                <span className="theme-swatch-color" style={{ background: theme.primary }}>
                  {current ? <SvgIcon path={mdiCheck} size={18} /> : null}
                </span>
                <span className="theme-swatch-label">{theme.label}</span>
              </button>
            </li>
          );
        })}
      </ul>

      <header className="settings-section-head is-spaced">
        <h3>窗口背景</h3>
        <p>选择整个窗口的背景，毛玻璃面板会在背景上呈现柔和质感。</p>
      </header>
      <ul className="background-options" aria-label="窗口背景">
        {WINDOW_BACKGROUND_OPTIONS.map((option) => {
          const current = option.id === appearance.backgroundId;
          const picture =
            option.id === CUSTOM_BACKGROUND_ID ? appearance.customPicture : option.picture ? pictureUrl(option.picture) : null;
          return (
            <li key={option.id}>
              <button
                type="button"
                className={`background-option${current ? " is-current" : ""}`}
                aria-pressed={current}
                disabled={busy && option.id === CUSTOM_BACKGROUND_ID}
                onClick={() => chooseBackground(option.id)}
              >
                <span className={`background-thumb is-${option.id}`}>
                  {picture ? <img src={picture} alt="" loading="lazy" /> : null}
                  {option.id === CUSTOM_BACKGROUND_ID && !picture ? (
                    <span className="background-upload">
                      <SvgIcon path={mdiImagePlusOutline} size={22} />
                      <span>{busy ? "处理中…" : "上传图片"}</span>
                    </span>
                  ) : null}
                  {current ? (
                    <span className="background-tick">
                      <SvgIcon path={mdiCheck} size={14} />
                    </span>
                  ) : null}
                </span>
                <span className="background-label">{option.label}</span>
                <span className="background-description">{option.description}</span>
              </button>
            </li>
          );
        })}
      </ul>
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        hidden
        aria-label="选择背景图片"
        onChange={(event) => void pictureChosen(event)}
      />
      {error ? (
        <p className="background-error" role="alert">
          {error}
        </p>
      ) : null}
      {appearance.backgroundId === CUSTOM_BACKGROUND_ID && appearance.customPicture ? (
        <button type="button" className="background-replace" onClick={() => fileInput.current?.click()} disabled={busy}>
          {busy ? "处理中…" : "更换图片"}
        </button>
      ) : null}

      {appearance.backgroundId !== PLAIN_BACKGROUND_ID ? (
        <div className="veil-control">
          <div className="veil-control-head">
            <span id="veil-label">遮罩浓度</span>
            <span className="veil-value">{Math.round(appearance.veil * 100)}%</span>
          </div>
          <Slider
            min={0}
            max={MAX_VEIL_STRENGTH}
            step={0.02}
            value={appearance.veil}
            onChange={changeVeil}
            tooltip={{ formatter: (value) => `${Math.round((value ?? 0) * 100)}%` }}
            aria-labelledby="veil-label"
          />
          <p className="veil-hint">遮罩越浓文字越清晰，越淡背景越通透。</p>
        </div>
      ) : null}
    </section>
  );
}
