import { Spin } from "antd";
import { useAppState } from "../data/AppStateProvider";

export function Toast({ message }: { message: string }) {
  if (message === "") return null;
  return (
    <div className="app-toast" role="status" aria-live="polite">
      {message}
    </div>
  );
}

export function SyncBar({ loading }: { loading: boolean }) {
  if (!loading) return null;
  return (
    <div className="app-sync-bar" role="status" aria-live="polite">
      <Spin size="small" />
      <span>同步中...</span>
    </div>
  );
}

/** The store's message as a toast and its loading flag as the "同步中..." bar, over every page. */
export function FeedbackLayer() {
  const { state } = useAppState();
  return (
    <>
      <SyncBar loading={state.ui.loading} />
      <Toast message={state.ui.message} />
    </>
  );
}
