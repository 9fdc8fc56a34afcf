// Stands in for the tray panel application until it is built.
export function PlaceholderTray() {
  return (
    <main
      style={{
        fontFamily: "sans-serif",
        margin: 8,
        padding: 16,
        borderRadius: 12,
        background: "rgba(255,255,255,0.96)",
        boxShadow: "0 4px 16px rgba(0,0,0,0.18)",
      }}
    >
      <h2 style={{ margin: 0 }}>番茄钟</h2>
    </main>
  );
}
