// Signing in through the page, as a user does: e-mail, the code from the development mailbox,
// and, for an address the service has not seen, the page's own question before the code is sent.
import { readSignInCode } from "../referenceService.mjs";

/** Signs `page` in at `base` with `email`; the code is read from the mailbox in `directory`. */
export async function signInByEmail(page, { base, email, directory }) {
  await page.goto(base);
  await page.waitForURL(/#\/login$/);
  await page.getByRole("button", { name: "邮箱" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByPlaceholder("请输入邮箱地址").fill(email);
  await dialog.getByRole("button", { name: "获取验证码" }).click();
  const question = page.getByRole("dialog").filter({ hasText: "确认使用新邮箱登录？" });
  const sent = page.getByRole("status").filter({ hasText: "验证码已发送" });
  await Promise.race([question.waitFor(), sent.waitFor()]);
  if (await question.isVisible()) await question.getByRole("button", { name: "继续" }).click();
  await sent.waitFor();
  await dialog.getByPlaceholder("请输入验证码").fill(await readSignInCode(directory, email));
  await dialog.getByRole("button", { name: "登录", exact: true }).click();
  await page.waitForURL(/#\/app\/today$/);
}
