import { Input, Modal } from "antd";
import { useState } from "react";

interface PromptDialogProps {
  open: boolean;
  title: string;
  placeholder?: string;
  onSubmit: (text: string) => void;
  onCancel: () => void;
}

/** Asks for one line of text in an antd dialog; a desktop window shows no browser prompt. */
export function PromptDialog({ open, title, placeholder, onSubmit, onCancel }: PromptDialogProps) {
  const [text, setText] = useState("");
  const submit = () => {
    onSubmit(text);
    setText("");
  };
  return (
    <Modal
      open={open}
      title={title}
      okText="确定"
      cancelText="取消"
      centered
      destroyOnHidden
      width={400}
      onOk={submit}
      onCancel={() => {
        setText("");
        onCancel();
      }}
    >
      <Input autoFocus aria-label={title} placeholder={placeholder} value={text} onChange={(event) => setText(event.target.value)} onPressEnter={submit} />
    </Modal>
  );
}
